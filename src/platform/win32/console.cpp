#include "platform/console.h"

#include "platform/win32/system_calls.h"

namespace platform {
namespace {

HANDLE standardOutput = INVALID_HANDLE_VALUE;

}  // namespace

// Without a standard output to write to, every write fails, as to one that is closed.
void BindConsole() { SystemCall(&SystemCalls::getStdHandle, STD_OUTPUT_HANDLE, standardOutput); }

SystemError WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD error = SystemCall(&SystemCalls::writeFile, standardOutput, bytes.data(),
                                   static_cast<DWORD>(bytes.size()), written);
    if (error != ERROR_SUCCESS) return SystemErrorOf(error);
    if (written == 0) return kErrorDiskFull;
    bytes.remove_prefix(written);
  }
  return kSuccess;
}

}  // namespace platform
