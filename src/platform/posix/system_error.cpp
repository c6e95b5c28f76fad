#include "platform/posix/system_error.h"

#include <cerrno>

namespace platform {

SystemError SystemErrorFromErrno(int error) {
  switch (error) {
    case 0: return kSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOSPC:
    case EFBIG: return kErrorDiskFull;  // a file-size limit is a full disk, as far as MAP.H goes
    case EINVAL: return kErrorInvalidParameter;
    default: return SystemError{kErrorFromErrno + static_cast<std::uint32_t>(error)};
  }
}

}  // namespace platform
