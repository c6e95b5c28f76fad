#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_error.h"

namespace platform {
namespace {

// The owner of a file, and root, may write it whatever its mode says. A file whose mode has no
// write bit at all is refused all the same, as Windows refuses a read-only file.
bool MarkedReadOnly(const char* name) {
  struct stat status {};
  return stat(name, &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

SystemError Open(const char* name, int flags, std::intptr_t& handle) {
  if (MarkedReadOnly(name)) return kErrorAccessDenied;
  int descriptor;
  do {
    descriptor = open(name, flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return SystemErrorFromErrno(errno);
  handle = descriptor;
  return kSuccess;
}

}  // namespace

File::~File() { Close(); }

SystemError File::OpenExisting(const char* name) { return Open(name, O_RDWR, handle_); }

SystemError File::CreateAlways(const char* name) {
  return Open(name, O_WRONLY | O_CREAT | O_TRUNC, handle_);
}

SystemError File::Read(void* buffer, std::size_t wanted, std::size_t& got) {
  got = 0;
  while (got < wanted) {
    ssize_t count = read(static_cast<int>(handle_), static_cast<char*>(buffer) + got, wanted - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemErrorFromErrno(errno);
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  return kSuccess;
}

SystemError File::Seek(std::int64_t position) {
  if (position < 0) return kErrorNegativeSeek;
  if (lseek(static_cast<int>(handle_), static_cast<off_t>(position), SEEK_SET) < 0) {
    return SystemErrorFromErrno(errno);
  }
  return kSuccess;
}

SystemError File::Write(const void* bytes, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    ssize_t count =
        write(static_cast<int>(handle_), static_cast<const char*>(bytes) + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemErrorFromErrno(errno);
    if (count == 0) return 112;  // nothing written: the device is full
    written += static_cast<std::size_t>(count);
  }
  return kSuccess;
}

void File::Close() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

bool FilePresent(const char* name) {
  struct stat status {};
  return stat(name, &status) == 0 && !S_ISDIR(status.st_mode);
}

void RemoveFile(const char* name) { unlink(name); }

}  // namespace platform
