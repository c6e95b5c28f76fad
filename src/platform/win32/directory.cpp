#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

namespace platform {
namespace {

// The folder's own path as the system keeps it, whatever link or short name led to it.
std::string FinalPathOfWorkDir() {
  HANDLE folder = CreateFileA(".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return {};
  std::string path(MAX_PATH, '\0');
  DWORD length = GetFinalPathNameByHandleA(folder, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= path.size()) {
    path.resize(length);
    length = GetFinalPathNameByHandleA(folder, path.data(), static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED);
  }
  CloseHandle(folder);
  path.resize(length < path.size() ? length : 0);
  return path;
}

// 64-bit FNV-1a: a mutex name has room for a hash of the path, not for the path.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : text) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

}  // namespace

PathStyle NativePathStyle() { return PathStyle::kWindows; }

std::string WorkDir() {
  char buffer[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

SystemError EnterWorkDir(const char* folder) {
  return SetCurrentDirectoryA(folder) ? kSuccess : GetLastError();
}

void LockWorkDir() {
  std::string path = FinalPathOfWorkDir();
  if (path.empty()) return;  // no path to name the lock by: the run goes on unlocked
  // Windows names compare without regard to case, so the lock's name does too.
  CharUpperBuffA(path.data(), static_cast<DWORD>(path.size()));
  char name[64];
  std::snprintf(name, sizeof name, "Local\\hlpmap-folder-%016llx",
                static_cast<unsigned long long>(Fnv1a(path)));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) return;
  // WAIT_ABANDONED: the run that held it ended without letting go, and this run owns it now.
  // The handle stays open; the process's end releases the mutex.
  WaitForSingleObject(mutex, INFINITE);
}

std::optional<std::string> AbsoluteName(const std::string& name) {
  std::string path(MAX_PATH, '\0');
  DWORD length =
      GetFullPathNameA(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
  if (length >= path.size()) {
    path.resize(length);
    length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
  }
  if (length == 0 || length >= path.size()) return std::nullopt;
  path.resize(length);
  return path;
}

// Windows takes ".." by the text of the path, as the full path rules do.
SystemError SystemPathOf(const std::string&, const std::string& fullPath, std::string& path) {
  path = fullPath;
  return kSuccess;
}

}  // namespace platform
