// The pending I/O error code. A failed console or file operation sets it. The check that follows
// every such operation turns it into an error.
#pragma once

#include "common/errors.h"
#include "platform/system_error.h"

// Sets the pending code, unless one is pending already.
void SetIoError(ErrorNumber code);
bool IoErrorPending();
// Returns the pending code, 0 when none is pending, and clears it.
ErrorNumber TakeIoResult();

// Raises the pending error, if any, at the place of the check; otherwise does nothing.
void CheckIo();
// CheckIo after a system call, whose failure SetIoError sets first. Success sets nothing.
void CheckIo(platform::SystemError code);
