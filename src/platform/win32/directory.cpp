#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"
#include "platform/win32/ansi_names.h"

namespace platform {
namespace {

// A text that a system call writes into a buffer: `call(buffer, size)` gives the length it wrote,
// or the size it needs where the buffer is too small, and 0 where it fails. Empty where the call
// fails, or the text grew between the two calls.
template <typename Call>
std::wstring SystemText(Call call) {
  std::wstring text(MAX_PATH, L'\0');
  DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
  if (length >= text.size()) {
    text.resize(length);
    length = call(text.data(), static_cast<DWORD>(text.size()));
  }
  text.resize(length < text.size() ? length : 0);
  return text;
}

// The folder's own path as the system keeps it, whatever link or short name led to it.
std::wstring FinalPathOfWorkDir() {
  HANDLE folder = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return {};
  std::wstring path = SystemText([folder](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(folder, buffer, size, FILE_NAME_NORMALIZED);
  });
  CloseHandle(folder);
  return path;
}

// The full path of the name, in UTF-16 as the system makes it: empty where it cannot.
std::wstring FullPathName(const std::wstring& name) {
  return SystemText([&name](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(name.c_str(), size, buffer, nullptr);
  });
}

// 64-bit FNV-1a: a mutex name has room for a hash of the path, not for the path.
std::uint64_t Fnv1a(const std::wstring& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t unit : text) {
    for (int shift : {0, 8}) hash = (hash ^ ((unit >> shift) & 0xFF)) * 1099511628211ull;
  }
  return hash;
}

// What the system tells of the file that the name leads to, opened only to ask.
bool FileInformation(const char* name, BY_HANDLE_FILE_INFORMATION& information) {
  HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

PathStyle NativePathStyle() { return PathStyle::kWindows; }

SystemError WorkDir(std::string& folder) {
  folder.clear();
  const std::wstring directory =
      SystemText([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
  if (directory.empty()) {
    const DWORD error = GetLastError();
    return error != kSuccess ? error : kErrorInvalidParameter;  // it grew between the calls
  }
  return AnsiName(directory, folder);
}

// "X:" leads to the drive's own current directory, which the system keeps for the process
// (its working directory, where X is its drive).
SystemError DriveDirectory(char letter, std::optional<std::string>& folder) {
  folder.reset();
  const std::wstring directory = FullPathName({static_cast<wchar_t>(letter), L':'});
  const DWORD attributes =
      directory.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(directory.c_str());
  // A folder that is gone, or never was: the drive's root stands for it.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return kSuccess;
  }
  std::string name;
  const SystemError spelled = AnsiName(directory, name);
  if (spelled == kSuccess) folder = std::move(name);
  return spelled;
}

SystemError EnterWorkDir(const char* folder) {
  return SetCurrentDirectoryA(folder) ? kSuccess : GetLastError();
}

void LockWorkDir() {
  std::wstring path = FinalPathOfWorkDir();
  if (path.empty()) return;  // no path to name the lock by: the run goes on unlocked
  // Windows names compare without regard to case, so the lock's name does too.
  CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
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
  const std::wstring path = FullPathName(WideName(name));
  std::string absolute;
  if (path.empty() || AnsiName(path, absolute) != kSuccess) return std::nullopt;
  return absolute;
}

bool SameFile(const char* name, const char* otherName) {
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  return FileInformation(name, one) && FileInformation(otherName, other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

// Windows takes ".." by the text of the path, as the full path rules do.
SystemError SystemPathOf(const std::string&, const std::string& fullPath, std::string& path) {
  path = fullPath;
  return kSuccess;
}

}  // namespace platform
