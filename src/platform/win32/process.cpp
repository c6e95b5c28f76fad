#include "platform/process.h"

#include <cstdlib>

#include "platform/win32/ansi_names.h"
#include "platform/win32/system_calls.h"

namespace platform {

// A character that the ANSI code page cannot spell becomes "?", which no Windows name holds, not
// the look-alike that GetCommandLineA would give: such an argument names no file.
std::optional<std::string> RawCommandLine() {
  const wchar_t* commandLine = L"";
  systemCalls.getCommandLineW(commandLine);
  return AnsiNameOrNone(commandLine);
}

void EndProcess(std::int32_t status) {
  systemCalls.exitProcess(static_cast<UINT>(status));
  std::abort();  // never reached: the system's exit does not return, nor may what stands for it
}

std::uint32_t ReportOffset(CodeAddress address) {
  HMODULE module = nullptr;
  SystemCall(&SystemCalls::getModuleHandleA, module);  // the program's own: never fails
  return static_cast<std::uint32_t>(address - reinterpret_cast<CodeAddress>(module));
}

}  // namespace platform
