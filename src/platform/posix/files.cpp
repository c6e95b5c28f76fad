#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/posix/system_error.h"

namespace platform {

// Read takes the file from the system in large blocks, so that reading it a record at a time
// costs no system call per record.
struct File::ReadAhead {
  std::array<char, 64 * 1024> bytes;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool regular = false;  // a regular file that gives fewer bytes than asked has no more
  bool atEnd = false;
};

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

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

bool IsRegular(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

File::File() = default;

File::~File() { Close(); }

SystemError File::OpenExisting(const char* name) { return Open(name, O_RDWR, handle_); }

SystemError File::CreateAlways(const char* name) {
  return Open(name, O_WRONLY | O_CREAT | O_TRUNC, handle_);
}

SystemError File::Read(void* buffer, std::size_t wanted, std::size_t& got) {
  if (readAhead_ == nullptr) {
    readAhead_ = std::make_unique<ReadAhead>();
    readAhead_->regular = IsRegular(Descriptor(handle_));
  }
  ReadAhead& ahead = *readAhead_;
  got = 0;
  while (got < wanted) {
    if (ahead.begin == ahead.end) {
      if (ahead.atEnd) break;
      ssize_t count = read(Descriptor(handle_), ahead.bytes.data(), ahead.bytes.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return SystemErrorFromErrno(errno);
      ahead.begin = 0;
      ahead.end = static_cast<std::size_t>(count);
      ahead.atEnd = count == 0 || (ahead.regular && ahead.end < ahead.bytes.size());
      continue;
    }
    std::size_t taken = std::min(wanted - got, ahead.end - ahead.begin);
    std::memcpy(static_cast<char*>(buffer) + got, ahead.bytes.data() + ahead.begin, taken);
    ahead.begin += taken;
    got += taken;
  }
  return kSuccess;
}

// One system call: the positioning and the read together. Only a regular file can be read at a
// position, and one that gives fewer bytes than asked has no more.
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

void File::Close() {
  if (handle_ >= 0) close(Descriptor(handle_));
  handle_ = -1;
  readAhead_.reset();
}

bool FilePresent(const char* name) {
  struct stat status {};
  return stat(name, &status) == 0 && !S_ISDIR(status.st_mode);
}

void RemoveFile(const char* name) { unlink(name); }

}  // namespace platform
