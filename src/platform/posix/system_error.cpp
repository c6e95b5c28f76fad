#include "platform/posix/system_error.h"

#include <cerrno>

namespace platform {

SystemError SystemErrorFromErrno(int error) {
  switch (error) {
    case 0: return kSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return 6;
    case ENOSPC:
    case EFBIG: return 112;
    case EINVAL: return 87;
    // Codes of their own, clear of every number the error table names.
    default: return 10000 + static_cast<SystemError>(error);
  }
}

}  // namespace platform
