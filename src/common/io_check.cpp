#include "common/io_check.h"

namespace {

constexpr ErrorNumber kNonePending{0};
ErrorNumber pendingIoError = kNonePending;

}  // namespace

void SetIoError(ErrorNumber code) {
  if (pendingIoError == kNonePending) pendingIoError = code;
}

bool IoErrorPending() { return pendingIoError != kNonePending; }

ErrorNumber TakeIoResult() {
  ErrorNumber code = pendingIoError;
  pendingIoError = kNonePending;
  return code;
}

// Each check calls Raise itself, which skips the check to take the return address into its caller.
HLPMAP_ROUTINE void CheckIo() {
  if (pendingIoError != kNonePending) Raise(ErrorFromNumber(TakeIoResult()), 1);
}

HLPMAP_ROUTINE void CheckIo(platform::SystemError code) {
  if (code != platform::kSuccess) SetIoError(IoErrorFromSystemError(code));
  if (pendingIoError != kNonePending) Raise(ErrorFromNumber(TakeIoResult()), 1);
}
