#pragma once

#include "platform/system_error.h"

namespace platform {

// The Windows system error code that stands for an errno value.
SystemError SystemErrorFromErrno(int error);

}  // namespace platform
