#include "common/io_check.h"

#include "common/errors.h"

namespace {

std::uint16_t pendingIoError = 0;

}  // namespace

void SetIoError(std::uint16_t code) {
  if (pendingIoError == 0) pendingIoError = code;
}

void SetIoErrorFromSystem(platform::SystemError code) {
  if (code != platform::kSuccess) SetIoError(IoErrorFromSystemError(code));
}

bool IoErrorPending() { return pendingIoError != 0; }

std::uint16_t TakeIoResult() {
  std::uint16_t code = pendingIoError;
  pendingIoError = 0;
  return code;
}

void CheckIo() {
  if (pendingIoError == 0) return;
  // Raised at the return address into the routine that made the check.
  Raise(ErrorFromNumber(TakeIoResult()), 1);
}
