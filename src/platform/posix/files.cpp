#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/posix/system_calls.h"

namespace platform {

// What a left file was when it was found.
struct LeftFile::FoundAs {
  struct stat status;
};

// What an input was when it was opened. POSIX has no share modes to keep writers out, so the
// tool looks again before it deletes the inputs. A file replaced, cut or written changes these.
struct File::OpenedAs {
  std::string name;
  struct stat status;
};

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

FileIdentity IdentityOfStatus(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Looks at the name in the working directory once, following a link or not.
int Look(const char* name, Links links, struct stat& status) {
  return SystemCall(&SystemCalls::fstatat, AT_FDCWD, name, status,
                    links == Links::kFollowed ? 0 : AT_SYMLINK_NOFOLLOW);
}

// A link is kOther where the look did not follow it.
FileKind KindOf(const struct stat& status) {
  return S_ISDIR(status.st_mode)   ? FileKind::kFolder
         : S_ISREG(status.st_mode) ? FileKind::kRegular
                                   : FileKind::kOther;
}

bool SameTime(timespec a, timespec b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The same file, with the same size and modification and change times (macOS names them apart).
bool SameState(const struct stat& a, const struct stat& b) {
#if defined(__APPLE__)
  const bool sameTimes =
      SameTime(a.st_mtimespec, b.st_mtimespec) && SameTime(a.st_ctimespec, b.st_ctimespec);
#else
  const bool sameTimes = SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
#endif
  return IdentityOfStatus(a) == IdentityOfStatus(b) && a.st_size == b.st_size && sameTimes;
}

// Only regular files are opened, because opening a FIFO or a device could wait for a peer, and
// reading one need not end. A file with no write bit in its mode is refused, like a read-only file
// on Windows, though its owner and root could write it. The name is looked at first. What opened
// (without waiting) is looked at again, in case the name changed in between.
SystemError Open(const char* name, int flags, std::intptr_t& handle, struct stat& status) {
  const int looked = Look(name, Links::kFollowed, status);
  if (looked != 0 && looked != ENOENT) return SystemErrorFromErrno(looked);
  if (looked == 0 &&
      (!S_ISREG(status.st_mode) || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    return kErrorAccessDenied;
  }
  int descriptor = -1;
  const int opened =
      SystemCall(&SystemCalls::open, name, flags | O_CLOEXEC | O_NONBLOCK, descriptor);
  if (opened != 0) return SystemErrorFromErrno(opened);
  // O_NONBLOCK changes nothing for a regular file, so it stays.
  const int checked = SystemCall(&SystemCalls::fstat, descriptor, status);
  if (checked != 0 || !S_ISREG(status.st_mode)) {
    // Opened for nothing, so its close changes nothing.
    SystemCall(&SystemCalls::close, descriptor);
    return checked != 0 ? SystemErrorFromErrno(checked) : kErrorAccessDenied;
  }
  handle = descriptor;
  return kSuccess;
}

// Reads until `wanted` bytes are in or the file ends, because the system may give fewer than asked.
// `read` makes one call for the bytes after `done`; none is made once `available` bytes are in.
template <typename Read>
SystemError ReadWhole(std::size_t wanted, std::size_t available, std::size_t& got, Read read) {
  got = 0;
  while (got < wanted) {
    std::size_t count = 0;
    const int error = read(got, count);
    if (error != 0) return SystemErrorFromErrno(error);
    got += count;
    if (count == 0 || got >= available) break;
  }
  return kSuccess;
}

}  // namespace

File::File() = default;

// A file that was written is closed with Close first, which says whether all went out.
File::~File() { static_cast<void>(Close()); }

SystemError File::OpenExisting(const LeftFile& file) {
  struct stat status {};
  SystemError result = Open(file.name.c_str(), O_RDWR, handle_, status);
  if (result != kSuccess) return result;
  // A file changed between its finding and this open holds what its finder did not leave.
  if (file.foundAs != nullptr && !SameState(status, file.foundAs->status)) {
    static_cast<void>(Close());  // nothing was written, so its close loses nothing
    return kErrorSharingViolation;
  }
  openedAs_ = std::make_unique<OpenedAs>(OpenedAs{file.name, status});
  return kSuccess;
}

// Opened without O_TRUNC: the file is emptied only once it is known to be none of those kept.
SystemError File::CreateAlways(const char* name, const KeptFiles& kept) {
  struct stat status {};
  SystemError error = Open(name, O_WRONLY | O_CREAT, handle_, status);
  if (error != kSuccess) return error;
  if (kept.Hold(IdentityOfStatus(status))) {
    error = kErrorAccessDenied;
  } else if (status.st_size != 0) {
    error = SystemErrorFromErrno(SystemCall(&SystemCalls::ftruncate, Descriptor(handle_), 0));
  }
  if (error != kSuccess) static_cast<void>(Close());  // nothing was written, so it loses nothing
  return error;
}

SystemError File::Unchanged() const {
  struct stat now {};
  if (openedAs_ == nullptr) return kSuccess;
  const int error = Look(openedAs_->name.c_str(), Links::kFollowed, now);
  if (error != 0 && error != ENOENT) return SystemErrorFromErrno(error);
  return error == 0 && SameState(now, openedAs_->status) ? kSuccess : kErrorSharingViolation;
}

// Only regular files open, and one that gives fewer bytes than asked has no more.
SystemError File::Read(void* buffer, std::size_t wanted, std::size_t& got) {
  return ReadWhole(wanted, wanted, got, [&](std::size_t done, std::size_t& count) {
    return SystemCall(&SystemCalls::read, Descriptor(handle_), static_cast<char*>(buffer) + done,
                      wanted - done, count);
  });
}

// One call, unless the system gives fewer bytes than the file held there when it opened.
SystemError File::ReadAt(std::int64_t position, void* buffer, std::size_t wanted,
                         std::size_t& got) {
  got = 0;
  if (position < 0) return kErrorNegativeSeek;
  const std::int64_t size = openedAs_->status.st_size;
  const std::size_t available = position < size ? static_cast<std::size_t>(size - position) : 0;
  return ReadWhole(wanted, available, got, [&](std::size_t done, std::size_t& count) {
    return SystemCall(&SystemCalls::pread, Descriptor(handle_), static_cast<char*>(buffer) + done,
                      wanted - done, static_cast<off_t>(position) + static_cast<off_t>(done),
                      count);
  });
}

SystemError File::Write(const void* bytes, std::size_t size, std::size_t& written) {
  return WriteWhole(Descriptor(handle_), {static_cast<const char*>(bytes), size}, written);
}

SystemError File::CutTo(std::int64_t size) {
  return SystemErrorFromErrno(
      SystemCall(&SystemCalls::ftruncate, Descriptor(handle_), static_cast<off_t>(size)));
}

SystemError File::Close() {
  const int error = handle_ >= 0 ? SystemCall(&SystemCalls::close, Descriptor(handle_)) : 0;
  handle_ = -1;
  openedAs_.reset();
  return SystemErrorFromErrno(error);
}

SystemError WriteWhole(int descriptor, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    std::size_t count = 0;
    int error = SystemCall(&SystemCalls::write, descriptor, bytes.data() + written,
                           bytes.size() - written, count);
    // A non-blocking pipe or terminal that cannot take more for now fails a write with EAGAIN, or
    // EWOULDBLOCK on some systems, though its reader is only slow. Standard output is shared with
    // the parent, and another program may have made it non-blocking. A regular file never fails so.
    if (error == EAGAIN || error == EWOULDBLOCK) {
      // The write waits, as a blocking one would.
      error = SystemCall(&SystemCalls::poll, descriptor, static_cast<short>(POLLOUT));
      if (error != 0) return SystemErrorFromErrno(error);
      continue;
    }
    if (error != 0) return SystemErrorFromErrno(error);
    if (count == 0) return kErrorDiskFull;  // nothing written means the device is full
    written += count;
  }
  return kSuccess;
}

SystemError FindFile(const char* name, Links links, FileKind& kind) {
  struct stat status {};
  const int error = Look(name, links, status);
  kind = error == 0 ? KindOf(status) : FileKind::kNone;
  return SystemErrorFromErrno(error);
}

SystemError IdentityOf(const char* name, FileIdentity& identity) {
  struct stat status {};
  const int error = Look(name, Links::kFollowed, status);
  if (error == 0) identity = IdentityOfStatus(status);
  return SystemErrorFromErrno(error);
}

SystemError FindLeftFile(const char* name, LeftFile& file) {
  struct stat status {};
  const int error = Look(name, Links::kFollowed, status);
  if (error != 0) return SystemErrorFromErrno(error);
  if (S_ISDIR(status.st_mode)) return kErrorAccessDenied;
  file = {name, std::make_shared<const LeftFile::FoundAs>(LeftFile::FoundAs{status})};
  return kSuccess;
}

SystemError TargetOf(StandardStream stream, StreamTarget& target) {
  target = {};
  struct stat status {};
  const int error =
      SystemCall(&SystemCalls::fstat,
                 stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO, status);
  if (error == EBADF) return kSuccess;  // a closed stream writes nowhere
  if (error != 0) return SystemErrorFromErrno(error);
  if (S_ISREG(status.st_mode)) target = IdentityOfStatus(status);
  return kSuccess;
}

bool WritesInto(const StreamTarget& target, const FileIdentity& file) { return target == file; }

// The name itself is looked at, not what a link leads to, because the link is what goes.
SystemError RemoveFile(const char* name, const KeptFiles& kept) {
  struct stat status {};
  const int error = Look(name, Links::kNotFollowed, status);
  if (error != 0) return SystemErrorFromErrno(error);
  if (kept.Hold(IdentityOfStatus(status))) return kErrorAccessDenied;
  return SystemErrorFromErrno(SystemCall(&SystemCalls::unlinkat, AT_FDCWD, name, 0));
}

SystemError MakeFolder(const char* name) {
  return SystemErrorFromErrno(SystemCall(&SystemCalls::mkdir, name, static_cast<mode_t>(S_IRWXU)));
}

SystemError RenameFile(const char* name, const char* newName) {
  return SystemErrorFromErrno(SystemCall(&SystemCalls::rename, name, newName));
}

namespace {

// RemoveTree of the name in the open folder `at`. A folder is opened without following a link and
// is read and emptied through its descriptor, so a name swapped for a link meanwhile leads nowhere
// else. Each name but `last` goes as it is read. Removing a name does not hide the names still to
// come.
SystemError RemoveIn(int at, const char* name, const char* last, const KeptFiles& kept) {
  struct stat status {};
  int error = SystemCall(&SystemCalls::fstatat, at, name, status, AT_SYMLINK_NOFOLLOW);
  if (error != 0) return SystemErrorFromErrno(error);
  if (kept.Hold(IdentityOfStatus(status))) return kErrorAccessDenied;
  if (!S_ISDIR(status.st_mode)) {
    return SystemErrorFromErrno(SystemCall(&SystemCalls::unlinkat, at, name, 0));
  }
  int descriptor = -1;
  error = SystemCall(&SystemCalls::openat, at, name,
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, descriptor);
  if (error != 0) return SystemErrorFromErrno(error);
  struct stat opened {};
  error = SystemCall(&SystemCalls::fstat, descriptor, opened);
  DIR* folder = nullptr;
  if (error == 0 && IdentityOfStatus(opened) != IdentityOfStatus(status)) error = EACCES;
  if (error == 0) error = SystemCall(&SystemCalls::fdopendir, descriptor, folder);
  if (error != 0) {
    SystemCall(&SystemCalls::close, descriptor);  // a folder only read, so its close loses nothing
    return SystemErrorFromErrno(error);
  }
  SystemError removed = kSuccess;
  bool lastFound = false;
  for (;;) {
    dirent* entry = nullptr;
    error = SystemCall(&SystemCalls::readdir, folder, entry);
    if (error != 0) removed = SystemErrorFromErrno(error);
    if (entry == nullptr) break;
    const std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (entryName == last) {
      lastFound = true;
      continue;
    }
    removed = RemoveIn(descriptor, entry->d_name, "", kept);
    if (removed != kSuccess) break;
  }
  if (removed == kSuccess && lastFound) removed = RemoveIn(descriptor, last, "", kept);
  systemCalls.closedir(folder);
  if (removed != kSuccess) return removed;
  return SystemErrorFromErrno(SystemCall(&SystemCalls::unlinkat, at, name, AT_REMOVEDIR));
}

}  // namespace

SystemError RemoveTree(const char* name, const char* last, const KeptFiles& kept) {
  return RemoveIn(AT_FDCWD, name, last, kept);
}

}  // namespace platform
