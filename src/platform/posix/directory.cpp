#include "platform/directory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>

#include "platform/files.h"
#include "platform/posix/system_calls.h"

namespace platform {

SystemError WorkDir(std::string& folder) {
  folder.clear();
  std::string buffer(256, '\0');
  int error;
  while ((error = SystemCall(&SystemCalls::getcwd, buffer.data(), buffer.size())) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0) return SystemErrorFromErrno(error);
  folder = buffer.c_str();
  return kSuccess;
}

SystemError EnterWorkDir(const std::string& folder) {
  return SystemErrorFromErrno(SystemCall(&SystemCalls::chdir, folder.c_str()));
}

SystemError LockWorkDir() {
  // Left open, across exec too: a 7-Zip that outlives the tool still holds the lock.
  int folder = -1;
  const int opened = SystemCall(&SystemCalls::open, ".", O_RDONLY | O_DIRECTORY, folder);
  // A folder that the run may not read is not locked.
  if (opened == EACCES) return kSuccess;
  if (opened != 0) return SystemErrorFromErrno(opened);
  const int locked = SystemCall(&SystemCalls::flock, folder, LOCK_EX);
  if (locked == 0) return kSuccess;
  SystemCall(&SystemCalls::close, folder);  // never locked: its close changes nothing
  // A file system without locks: the run goes on unlocked.
  if (locked == EOPNOTSUPP || locked == ENOLCK) return kSuccess;
  return SystemErrorFromErrno(locked);
}

SystemError AbsoluteName(const std::string& name, std::string& absolute) {
  if (name.starts_with('/')) {
    absolute = name;
    return kSuccess;
  }
  std::string folder;
  const SystemError error = WorkDir(folder);
  if (error == kSuccess) absolute = folder + "/" + name;
  return error;
}

SystemError SystemPathOf(const std::string& name, const std::string& fullPath, std::string& path) {
  // Without "..", the text rules take nothing back, and the full path is the system's own.
  if (("/" + name + "/").find("/../") == std::string::npos) {
    path = fullPath;
    return kSuccess;
  }
  FileIdentity named;
  FileIdentity expanded;
  const SystemError error = IdentityOf(name.c_str(), named);
  if (error != kSuccess) return error;
  const SystemError expandedError = IdentityOf(fullPath.c_str(), expanded);
  if (expandedError != kSuccess && expandedError != kErrorFileNotFound &&
      expandedError != kErrorPathNotFound) {
    return expandedError;
  }
  if (expandedError == kSuccess && expanded == named) {
    path = fullPath;
    return kSuccess;
  }
  // The text rules take ".." back over a folder link; the system takes it from the link's target.
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  char resolved[PATH_MAX];
  const int resolveError = SystemCall(&SystemCalls::realpath, folder.c_str(), resolved);
  if (resolveError != 0) return SystemErrorFromErrno(resolveError);
  path = resolved;
  if (!path.ends_with('/')) path += '/';
  path += name.substr(slash == std::string::npos ? 0 : slash + 1);
  return kSuccess;
}

}  // namespace platform
