#include "platform/directory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/win32/ansi_names.h"
#include "platform/win32/system_calls.h"

namespace platform {
namespace {

// A text that a system call writes: the entry, after its leading arguments, takes the buffer and
// its size, and gives the length it wrote, or the size it needs. Fails where the call fails, or
// where the text grew between two calls.
template <typename Entry, typename... Leading>
SystemError SystemText(std::wstring& text, Entry entry, Leading... leading) {
  text.assign(MAX_PATH, L'\0');
  DWORD length = 0;
  DWORD error = SystemCall(entry, leading..., text.data(), static_cast<DWORD>(text.size()), length);
  if (error == ERROR_SUCCESS && length >= text.size()) {
    text.resize(length);
    error = SystemCall(entry, leading..., text.data(), static_cast<DWORD>(text.size()), length);
    if (error == ERROR_SUCCESS && length >= text.size()) error = ERROR_INVALID_PARAMETER;
  }
  text.resize(error == ERROR_SUCCESS ? length : 0);
  return SystemErrorOf(error);
}

// The folder's own path as the system keeps it, whatever link or short name led to it.
SystemError FinalPathOfWorkDir(std::wstring& path) {
  HANDLE folder = INVALID_HANDLE_VALUE;
  const DWORD error = SystemCall(&SystemCalls::createFileW, L".", 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, folder);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  const SystemError named = SystemText(path, &SystemCalls::getFinalPathNameByHandleW, folder);
  SystemCall(&SystemCalls::closeHandle, folder);  // opened only to ask: its close loses nothing
  return named;
}

// The run's name in UTF-16, and the full path of that.
SystemError WideFullPath(const std::string& name, std::wstring& wideName, std::wstring& path) {
  const SystemError error = WideName(name, wideName);
  if (error != kSuccess) return error;
  return SystemText(path, &SystemCalls::getFullPathNameW, wideName.c_str());
}

// 64-bit FNV-1a. The lock is named by a hash, because a mutex name has no room for the whole path.
std::uint64_t Fnv1a(const std::wstring& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t unit : text) {
    for (int shift : {0, 8}) hash = (hash ^ ((unit >> shift) & 0xFF)) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

SystemError WorkDir(std::string& folder) {
  folder.clear();
  std::wstring directory;
  const SystemError error = SystemText(directory, &SystemCalls::getCurrentDirectoryW);
  if (error != kSuccess) return error;
  return AnsiName(directory, folder);
}

// "X:" leads to the drive's own current directory, which the system keeps for the process
// (its working directory, where X is its drive).
SystemError DriveDirectory(char letter, std::optional<std::string>& folder) {
  folder.reset();
  std::wstring directory;
  const wchar_t drive[] = {static_cast<wchar_t>(letter), L':', L'\0'};
  const SystemError error = SystemText(directory, &SystemCalls::getFullPathNameW, drive);
  if (error != kSuccess) return error;
  DWORD attributes = 0;
  const DWORD looked = SystemCall(&SystemCalls::getFileAttributesW, directory.c_str(), attributes);
  // A folder that is gone, or never was: the drive's root stands for it.
  if (looked == ERROR_FILE_NOT_FOUND || looked == ERROR_PATH_NOT_FOUND ||
      (looked == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)) {
    return kSuccess;
  }
  if (looked != ERROR_SUCCESS) return SystemErrorOf(looked);
  const SystemError spelled = AnsiName(directory, folder.emplace());
  if (spelled != kSuccess) folder.reset();
  return spelled;
}

// The run's names may separate with "/". The folder is entered with "\". Windows drops the
// trailing blanks and dots of a path's last segment: "f " would enter "f", not the "f " that holds
// the help file. It also takes a few names (CON) for devices. So a folder is entered only where
// the system names it as the run does.
SystemError EnterWorkDir(const std::string& folder) {
  std::string name = folder;
  std::ranges::replace(name, '/', '\\');
  std::wstring wideName;
  std::wstring fullPath;
  SystemError error = WideFullPath(name, wideName, fullPath);
  if (error == kSuccess && fullPath != wideName) error = kErrorPathNotFound;
  if (error != kSuccess) return error;
  return SystemErrorOf(SystemCall(&SystemCalls::setCurrentDirectoryA, name.c_str()));
}

SystemError LockWorkDir() {
  std::wstring path;
  const SystemError named = FinalPathOfWorkDir(path);
  // Without a path to name the lock by, nothing is held, as on POSIX without locks. That is so in
  // a folder the run may not read, and on a file system that cannot name final paths.
  if (named == kErrorAccessDenied || named == SystemError{ERROR_NOT_SUPPORTED} ||
      named == SystemError{ERROR_INVALID_FUNCTION}) {
    return kSuccess;
  }
  if (named != kSuccess) return named;
  // The lock's name is upper case, because Windows names compare without regard to case.
  std::wstring upper(path.size(), L'\0');
  int length = 0;
  DWORD error = SystemCall(&SystemCalls::lcMapStringEx, path, upper.data(),
                           static_cast<int>(upper.size()), length);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  upper.resize(static_cast<std::size_t>(length));
  char name[64];
  std::snprintf(name, sizeof name, "Local\\hlpmap-folder-%016llx",
                static_cast<unsigned long long>(Fnv1a(upper)));
  HANDLE mutex = nullptr;
  error = SystemCall(&SystemCalls::createMutexA, name, mutex);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  // WAIT_ABANDONED: the run that held it ended without letting go, and this run owns it now.
  // The handle stays open; the process's end releases the mutex.
  DWORD waited = 0;
  return SystemErrorOf(SystemCall(&SystemCalls::waitForSingleObject, mutex, waited));
}

SystemError AbsoluteName(const std::string& name, std::string& absolute) {
  std::wstring wideName;
  std::wstring path;
  const SystemError error = WideFullPath(name, wideName, path);
  if (error != kSuccess) return error;
  return AnsiName(path, absolute);
}

// Windows takes ".." by the text of the path, as the full path rules do. It also drops the
// trailing blanks and dots of a path's last segment wherever it opens one, as the argument's check
// did. A program handed the path as it stands may not (7-Zip), and would open another file. The
// system's own full path of it names the file that was checked.
SystemError SystemPathOf(const std::string&, const std::string& fullPath, std::string& path) {
  return AbsoluteName(fullPath, path);
}

}  // namespace platform
