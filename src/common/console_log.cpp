#include "common/console_log.h"

#include "common/io_check.h"
#include "common/text_channel.h"

namespace {

StandardOutputChannel& Console() {
  static StandardOutputChannel console;
  return console;
}

// Ends the line with CR LF and hands it to standard output.
void LogLineEnd() {
  Console().EndLine();
  CheckIo();
}

}  // namespace

void LogText(std::string_view text) {
  Console().Write(text);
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
