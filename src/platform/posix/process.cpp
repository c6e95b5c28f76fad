#include <dlfcn.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

std::optional<std::string> RawCommandLine() { return std::nullopt; }

void EndProcess(std::int32_t status) { _exit(status); }

std::uint32_t ReportOffset(CodeAddress address) {
  static CodeAddress loadAddress = 0;
  if (loadAddress == 0) {
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&ReportOffset), &info);
    loadAddress = reinterpret_cast<CodeAddress>(info.dli_fbase);
  }
  return static_cast<std::uint32_t>(address - loadAddress);
}

}  // namespace platform
