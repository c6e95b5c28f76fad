#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_error.h"

namespace platform {

PathStyle NativePathStyle() { return PathStyle::kPosix; }

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.c_str();
}

SystemError EnterDirectory(const char* folder) {
  return chdir(folder) == 0 ? kSuccess : SystemErrorFromErrno(errno);
}

}  // namespace platform
