// The pending I/O error code: a failed console or file operation sets it, and the check that
// follows every such operation turns it into an error.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr std::uint16_t kIoReadPastEnd = 100;
constexpr std::uint16_t kIoDiskFull = 101;

// Sets the pending code, unless one is pending already.
void SetIoError(std::uint16_t code);
// Sets the pending code to the I/O error number of a failed system call; success sets nothing.
void SetIoErrorFromSystem(platform::SystemError code);
bool IoErrorPending();
// Returns the pending code and clears it.
std::uint16_t TakeIoResult();

// Raises the pending error, if any, at the place of the check; otherwise does nothing.
void CheckIo();
