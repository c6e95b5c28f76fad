#include "platform/process.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/posix/system_calls.h"

namespace platform {

std::optional<std::string> RawCommandLine() { return std::nullopt; }

void EndProcess(std::int32_t status) {
  systemCalls.exit(status);
  std::abort();  // never reached: the system's exit does not return, nor may what stands for it
}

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
