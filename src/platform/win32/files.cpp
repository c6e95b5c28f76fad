#include <algorithm>
#include <memory>

#include "platform/win32/system_calls.h"

namespace platform {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

SystemError Open(const char* name, DWORD access, DWORD disposition, std::intptr_t& handle) {
  HANDLE opened = INVALID_HANDLE_VALUE;
  const DWORD error = SystemCall(&SystemCalls::createFileA, name, access, FILE_SHARE_READ,
                                 disposition, FILE_ATTRIBUTE_NORMAL, opened);
  if (error == ERROR_SUCCESS) handle = reinterpret_cast<std::intptr_t>(opened);
  return SystemErrorOf(error);
}

// The most bytes that one call moves.
constexpr std::size_t kMaxTransfer = 0x7FFFFFFF;

// Reads until `wanted` bytes are in or the file ends: the system may give fewer bytes than asked
// before the end. No call is made once `available` bytes, those known to be there, are in.
SystemError ReadWhole(HANDLE file, void* buffer, std::size_t wanted, std::size_t available,
                      std::size_t& got) {
  got = 0;
  while (got < wanted && (got == 0 || got < available)) {
    DWORD count = 0;
    const DWORD error = SystemCall(&SystemCalls::readFile, file, static_cast<char*>(buffer) + got,
                                   static_cast<DWORD>(std::min(wanted - got, kMaxTransfer)), count);
    if (error != ERROR_SUCCESS) return SystemErrorOf(error);
    if (count == 0) break;  // the end of the file
    got += count;
  }
  return kSuccess;
}

}  // namespace

// The share mode keeps other writers out while a file is open: its size, as it opened, stays.
struct File::OpenedAs {
  std::int64_t size;
};

File::File() = default;

File::~File() { Close(); }

SystemError File::OpenExisting(const LeftFile& file) {
  const SystemError error =
      Open(file.name.c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, handle_);
  if (error != kSuccess) return error;
  LONGLONG size = 0;
  const DWORD sizeError = SystemCall(&SystemCalls::getFileSize, Handle(handle_), size);
  if (sizeError != ERROR_SUCCESS) {
    Close();
    return SystemErrorOf(sizeError);
  }
  openedAs_ = std::make_unique<OpenedAs>(OpenedAs{size});
  return kSuccess;
}

SystemError File::CreateAlways(const char* name) {
  return Open(name, GENERIC_WRITE, CREATE_ALWAYS, handle_);
}

SystemError File::Unchanged() const { return kSuccess; }

SystemError File::Read(void* buffer, std::size_t wanted, std::size_t& got) {
  return ReadWhole(Handle(handle_), buffer, wanted, wanted, got);
}

// Two calls, positioning and reading: under Wine a ReadFile at an offset costs far more. A read
// that gives fewer bytes than the file held there, as it opened, goes on.
SystemError File::ReadAt(std::int64_t position, void* buffer, std::size_t wanted,
                         std::size_t& got) {
  got = 0;
  if (position < 0) return kErrorNegativeSeek;
  const DWORD error = SystemCall(&SystemCalls::setFilePointer, Handle(handle_), position);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  const std::int64_t size = openedAs_->size;
  return ReadWhole(Handle(handle_), buffer, wanted,
                   position < size ? static_cast<std::size_t>(size - position) : 0, got);
}

SystemError File::Write(const void* bytes, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    DWORD count = 0;
    const DWORD error = SystemCall(
        &SystemCalls::writeFile, Handle(handle_), static_cast<const char*>(bytes) + written,
        static_cast<DWORD>(std::min(size - written, kMaxTransfer)), count);
    if (error != ERROR_SUCCESS) return SystemErrorOf(error);
    if (count == 0) return kErrorDiskFull;  // nothing written: the device is full
    written += count;
  }
  return kSuccess;
}

SystemError File::CutTo(std::int64_t size) {
  DWORD error = SystemCall(&SystemCalls::setFilePointer, Handle(handle_), size);
  if (error == ERROR_SUCCESS) error = SystemCall(&SystemCalls::setEndOfFile, Handle(handle_));
  return SystemErrorOf(error);
}

SystemError File::Close() {
  const DWORD error =
      handle_ != -1 ? SystemCall(&SystemCalls::closeHandle, Handle(handle_)) : ERROR_SUCCESS;
  handle_ = -1;
  openedAs_.reset();
  return SystemErrorOf(error);
}

SystemError FindFile(const char* name, FileKind& kind) {
  kind = FileKind::kNone;
  DWORD attributes = 0;
  const DWORD error = SystemCall(&SystemCalls::getFileAttributesA, name, attributes);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kFolder : FileKind::kRegular;
  return kSuccess;
}

// The share modes of the opens keep the file from writers; nothing needs noting.
SystemError FindLeftFile(const char* name, LeftFile& file) {
  FileKind kind = FileKind::kNone;
  const SystemError error = FindFile(name, kind);
  if (error != kSuccess) return error;
  if (kind == FileKind::kFolder) return kErrorAccessDenied;
  file = {name, nullptr};
  return kSuccess;
}

SystemError RemoveFile(const char* name) {
  return SystemErrorOf(SystemCall(&SystemCalls::deleteFileA, name));
}

}  // namespace platform
