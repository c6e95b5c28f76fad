#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/ansi_names.h"

namespace platform {

// A character that the ANSI code page cannot spell becomes "?", which no Windows name holds, not
// the look-alike that GetCommandLineA would give: such an argument names no file.
std::optional<std::string> RawCommandLine() { return AnsiNameOrNone(GetCommandLineW()); }

void EndProcess(std::int32_t status) { ExitProcess(static_cast<UINT>(status)); }

std::uint32_t ReportOffset(CodeAddress address) {
  auto loadAddress = reinterpret_cast<CodeAddress>(GetModuleHandleA(nullptr));
  return static_cast<std::uint32_t>(address - loadAddress);
}

}  // namespace platform
