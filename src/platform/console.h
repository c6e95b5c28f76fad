// Standard output, where the log and the fatal report go.
#pragma once

#include <string_view>

#include "platform/system_error.h"

namespace platform {

// Binds the console to standard output. Called once at start-up, before any write.
void BindConsole();

// Writes all the bytes to standard output.
SystemError WriteStandardOutput(std::string_view bytes);

}  // namespace platform
