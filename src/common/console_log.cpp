#include "common/console_log.h"

#include "common/io_check.h"
#include "common/text_channel.h"

namespace {

TextChannel& Console() {
  static TextChannel console(
      [](std::string_view bytes) { return platform::WriteStandardOutput(bytes) == platform::kSuccess; });
  return console;
}

}  // namespace

void LogText(std::string_view text) {
  Console().Write(text);
  CheckIo();
}

void LogLineEnd() {
  Console().Write(kLineEnd);
  Console().Flush();
  CheckIo();
}

void LogLine(std::string_view text) {
  LogText(text);
  LogLineEnd();
}

void FlushConsoleLog() {
  TakeIoResult();
  Console().Flush();
  TakeIoResult();
}
