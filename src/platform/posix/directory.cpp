#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/system_error.h"

namespace platform {

PathStyle NativePathStyle() { return PathStyle::kPosix; }

SystemError WorkDir(std::string& folder) {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      folder.clear();
      return SystemErrorFromErrno(errno);
    }
    buffer.resize(buffer.size() * 2);
  }
  folder = buffer.c_str();
  return kSuccess;
}

// POSIX paths have no drives.
SystemError DriveDirectory(char, std::optional<std::string>& folder) {
  folder.reset();
  return kSuccess;
}

SystemError EnterWorkDir(const char* folder) {
  return chdir(folder) == 0 ? kSuccess : SystemErrorFromErrno(errno);
}

void LockWorkDir() {
  // Left open, and open across exec: 7-Zip inherits the descriptor and with it the lock, so a
  // 7-Zip that outlives the tool still holds the folder. The process's end releases it.
  int folder = open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0) return;
  while (flock(folder, LOCK_EX) != 0) {
    if (errno != EINTR) {  // a file system without locks: the run goes on unlocked
      close(folder);
      return;
    }
  }
}

namespace {

bool HasParentSegment(std::string_view name) {
  for (std::size_t begin = 0; begin <= name.size();) {
    const std::size_t end = std::min(name.find('/', begin), name.size());
    if (name.substr(begin, end - begin) == "..") return true;
    begin = end + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> AbsoluteName(const std::string& name) {
  if (name.starts_with('/')) return name;
  std::string folder;
  if (WorkDir(folder) != kSuccess) return std::nullopt;
  return folder + "/" + name;
}

bool SameFile(const char* name, const char* otherName) {
  struct stat one {};
  struct stat other {};
  return stat(name, &one) == 0 && stat(otherName, &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

SystemError SystemPathOf(const std::string& name, const std::string& fullPath, std::string& path) {
  // Without "..", the text rules take nothing back, and the full path is the system's own.
  if (!HasParentSegment(name)) {
    path = fullPath;
    return kSuccess;
  }
  struct stat named {};
  struct stat expanded {};
  if (stat(name.c_str(), &named) != 0) return SystemErrorFromErrno(errno);
  if (stat(fullPath.c_str(), &expanded) == 0 && expanded.st_dev == named.st_dev &&
      expanded.st_ino == named.st_ino) {
    path = fullPath;
    return kSuccess;
  }
  // The text rules take ".." back over a folder link; the system takes it from the link's target.
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(folder.c_str(), nullptr),
                                                       &std::free);
  if (resolved == nullptr) return SystemErrorFromErrno(errno);
  path = resolved.get();
  if (!path.ends_with('/')) path += '/';
  path += name.substr(slash == std::string::npos ? 0 : slash + 1);
  return kSuccess;
}

}  // namespace platform
