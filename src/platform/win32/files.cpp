#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

SystemError Open(const char* name, DWORD access, DWORD disposition, std::intptr_t& handle) {
  HANDLE opened = CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return GetLastError();
  handle = reinterpret_cast<std::intptr_t>(opened);
  return kSuccess;
}

}  // namespace

// The share mode keeps other writers out while a file is open: nothing needs noting.
struct File::OpenedAs {};

File::File() = default;

File::~File() { Close(); }

SystemError File::OpenExisting(const LeftFile& file) {
  return Open(file.name.c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, handle_);
}

SystemError File::CreateAlways(const char* name) {
  return Open(name, GENERIC_WRITE, CREATE_ALWAYS, handle_);
}

SystemError File::Changed() const { return kSuccess; }

SystemError File::Read(void* buffer, std::size_t wanted, std::size_t& got) {
  DWORD count = 0;
  BOOL ok = ReadFile(Handle(handle_), buffer, static_cast<DWORD>(wanted), &count, nullptr);
  got = count;
  return ok ? kSuccess : GetLastError();
}

// Two calls, positioning and reading: under Wine a ReadFile at an offset costs far more.
SystemError File::ReadAt(std::int64_t position, void* buffer, std::size_t wanted,
                         std::size_t& got) {
  got = 0;
  LONG high = static_cast<LONG>(position >> 32);
  DWORD low =
      SetFilePointer(Handle(handle_), static_cast<LONG>(position & 0xFFFFFFFF), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER) {
    DWORD error = GetLastError();
    if (error != NO_ERROR) return error;
  }
  return Read(buffer, wanted, got);
}

SystemError File::Write(const void* bytes, std::size_t size, std::size_t& written) {
  DWORD count = 0;
  BOOL ok = WriteFile(Handle(handle_), bytes, static_cast<DWORD>(size), &count, nullptr);
  written = count;
  return ok ? kSuccess : GetLastError();
}

SystemError File::CutTo(std::int64_t size) {
  LARGE_INTEGER position;
  position.QuadPart = size;
  if (!SetFilePointerEx(Handle(handle_), position, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(Handle(handle_))) {
    return GetLastError();
  }
  return kSuccess;
}

SystemError File::Close() {
  const bool failed = handle_ != -1 && !CloseHandle(Handle(handle_));
  const SystemError result = failed ? GetLastError() : kSuccess;
  handle_ = -1;
  return result;
}

bool FilePresent(const char* name) {
  DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool RegularFilePresent(const char* name) { return FilePresent(name); }

// The share modes of the opens keep the file from writers; nothing needs noting.
std::optional<LeftFile> FindLeftFile(const char* name) {
  if (!FilePresent(name)) return std::nullopt;
  return LeftFile{name, nullptr};
}

SystemError RemoveFile(const char* name) { return DeleteFileA(name) ? kSuccess : GetLastError(); }

}  // namespace platform
