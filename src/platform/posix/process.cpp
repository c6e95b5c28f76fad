#include <unistd.h>

#include "platform/platform.h"

namespace platform {

std::optional<std::string> RawCommandLine() { return std::nullopt; }

void EndProcess(std::int32_t status) { _exit(status); }

}  // namespace platform
