#pragma once

#include <cstdint>

#include "platform/platform.h"

// Ends the run at once with the status; nothing is closed, restored or deleted on its account.
[[noreturn]] inline void ExitRun(std::int32_t status) { platform::EndProcess(status); }
