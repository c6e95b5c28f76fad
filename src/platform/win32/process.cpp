#include <windows.h>

#include "platform/platform.h"

namespace platform {

std::optional<std::string> RawCommandLine() { return std::string(GetCommandLineA()); }

void EndProcess(std::int32_t status) { ExitProcess(static_cast<UINT>(status)); }

std::uint32_t ReportOffset(CodeAddress address) {
  auto loadAddress = reinterpret_cast<CodeAddress>(GetModuleHandleA(nullptr));
  return static_cast<std::uint32_t>(address - loadAddress);
}

}  // namespace platform
