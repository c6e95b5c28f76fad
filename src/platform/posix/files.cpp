#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix/system_error.h"

namespace platform {

// What a left file was when it was found.
struct LeftFile::FoundAs {
  struct stat status;
};

// What an input was when it was found or opened. POSIX has no share modes to keep writers out
// while the tool reads, so it looks again before it deletes the inputs: another process that
// replaced, cut or wrote the file changed one of these.
struct File::OpenedAs {
  std::string name;
  struct stat status;
};

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

bool SameTime(timespec a, timespec b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The same file, with the same size and the same modification and change times (which macOS
// names apart from the others).
bool SameState(const struct stat& a, const struct stat& b) {
#if defined(__APPLE__)
  const bool sameTimes =
      SameTime(a.st_mtimespec, b.st_mtimespec) && SameTime(a.st_ctimespec, b.st_ctimespec);
#else
  const bool sameTimes = SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
#endif
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && sameTimes;
}

// Only regular files are opened: the opening of a FIFO or a device could wait for a peer, and
// reading one need not end. The owner of a file, and root, may write it whatever its mode says;
// a file whose mode has no write bit at all is refused all the same, as Windows refuses a
// read-only file. The name is looked at first, and what opened is looked at again, opened
// without waiting, in case the name changed in between.
SystemError Open(const char* name, int flags, std::intptr_t& handle, struct stat& status) {
  if (stat(name, &status) == 0 &&
      (!S_ISREG(status.st_mode) || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    return kErrorAccessDenied;
  }
  int descriptor;
  do {
    descriptor = open(name, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return SystemErrorFromErrno(errno);
  // O_NONBLOCK changes nothing for a regular file, so it stays.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return kErrorAccessDenied;
  }
  handle = descriptor;
  return kSuccess;
}

}  // namespace

File::File() = default;

File::~File() { Close(); }

SystemError File::OpenExisting(const LeftFile& file) {
  struct stat status {};
  SystemError result = Open(file.name.c_str(), O_RDWR, handle_, status);
  if (result != kSuccess) return result;
  // A file changed between its finding and this open holds what its finder did not leave.
  if (file.foundAs != nullptr && !SameState(status, file.foundAs->status)) {
    Close();
    return kErrorSharingViolation;
  }
  openedAs_ = std::make_unique<OpenedAs>(OpenedAs{file.name, status});
  return kSuccess;
}

SystemError File::CreateAlways(const char* name) {
  struct stat status {};
  return Open(name, O_WRONLY | O_CREAT | O_TRUNC, handle_, status);
}

SystemError File::Changed() const {
  struct stat now {};
  if (openedAs_ == nullptr) return kSuccess;
  if (stat(openedAs_->name.c_str(), &now) != 0 || !SameState(now, openedAs_->status)) {
    return kErrorSharingViolation;
  }
  return kSuccess;
}

// Only regular files open, and one that gives fewer bytes than asked has no more.
SystemError File::Read(void* buffer, std::size_t wanted, std::size_t& got) {
  got = 0;
  ssize_t count;
  do {
    count = read(Descriptor(handle_), buffer, wanted);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return SystemErrorFromErrno(errno);
  got = static_cast<std::size_t>(count);
  return kSuccess;
}

// One system call: the positioning and the read together.
SystemError File::ReadAt(std::int64_t position, void* buffer, std::size_t wanted,
                         std::size_t& got) {
  got = 0;
  if (position < 0) return kErrorNegativeSeek;
  ssize_t count;
  do {
    count = pread(Descriptor(handle_), buffer, wanted, static_cast<off_t>(position));
  } while (count < 0 && errno == EINTR);
  if (count < 0) return SystemErrorFromErrno(errno);
  got = static_cast<std::size_t>(count);
  return kSuccess;
}

SystemError File::Write(const void* bytes, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    ssize_t count =
        write(Descriptor(handle_), static_cast<const char*>(bytes) + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemErrorFromErrno(errno);
    if (count == 0) return kErrorDiskFull;  // nothing written: the device is full
    written += static_cast<std::size_t>(count);
  }
  return kSuccess;
}

SystemError File::CutTo(std::int64_t size) {
  int result;
  do {
    result = ftruncate(Descriptor(handle_), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? kSuccess : SystemErrorFromErrno(errno);
}

// An interrupted close has closed the file all the same; it is not made again, and is no failure.
SystemError File::Close() {
  const bool failed = handle_ >= 0 && close(Descriptor(handle_)) != 0 && errno != EINTR;
  const SystemError result = failed ? SystemErrorFromErrno(errno) : kSuccess;
  handle_ = -1;
  openedAs_.reset();
  return result;
}

bool FilePresent(const char* name) {
  struct stat status {};
  return stat(name, &status) == 0 && !S_ISDIR(status.st_mode);
}

bool RegularFilePresent(const char* name) {
  struct stat status {};
  return stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<LeftFile> FindLeftFile(const char* name) {
  struct stat status {};
  if (stat(name, &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
  return LeftFile{name, std::make_shared<const LeftFile::FoundAs>(LeftFile::FoundAs{status})};
}

SystemError RemoveFile(const char* name) {
  return unlink(name) == 0 ? kSuccess : SystemErrorFromErrno(errno);
}

}  // namespace platform
