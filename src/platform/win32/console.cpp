#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

HANDLE standardOutput = INVALID_HANDLE_VALUE;

}  // namespace

void BindConsole() { standardOutput = GetStdHandle(STD_OUTPUT_HANDLE); }

bool WriteStandardOutput(std::string_view bytes) {
  DWORD written = 0;
  return WriteFile(standardOutput, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) &&
         written == bytes.size();
}

}  // namespace platform
