#include "common/io_check.h"

namespace {

constexpr ErrorNumber kNonePending{0};
ErrorNumber pendingIoError = kNonePending;

}  // namespace

void SetIoError(ErrorNumber code) {
  if (pendingIoError == kNonePending) pendingIoError = code;
}

void SetIoErrorFromSystem(platform::SystemError code) {
  if (code != platform::kSuccess) SetIoError(IoErrorFromSystemError(code));
}

bool IoErrorPending() { return pendingIoError != kNonePending; }

ErrorNumber TakeIoResult() {
  ErrorNumber code = pendingIoError;
  pendingIoError = kNonePending;
  return code;
}

void CheckIo() {
  if (pendingIoError == kNonePending) return;
  // Raised at the return address into the routine that made the check.
  Raise(ErrorFromNumber(TakeIoResult()), 1);
}
