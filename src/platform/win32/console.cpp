#include "platform/console.h"

#include "platform/win32/system_calls.h"

namespace platform {
namespace {

HANDLE standardOutput = INVALID_HANDLE_VALUE;

}  // namespace

// Without a standard output to write to, every write fails, as to one that is closed.
void BindConsole() { SystemCall(&SystemCalls::getStdHandle, STD_OUTPUT_HANDLE, standardOutput); }

SystemError WriteStandardOutput(std::string_view bytes) {
  std::size_t written = 0;
  return WriteWhole(standardOutput, bytes, written);
}

}  // namespace platform
