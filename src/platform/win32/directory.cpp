#include <windows.h>

#include "platform/platform.h"

namespace platform {

PathStyle NativePathStyle() { return PathStyle::kWindows; }

std::string CurrentDirectory() {
  char buffer[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

SystemError EnterDirectory(const char* folder) {
  return SetCurrentDirectoryA(folder) ? kSuccess : GetLastError();
}

}  // namespace platform
