#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32/ansi_names.h"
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

FileIdentity IdentityOfInformation(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// What the system tells of the file that the name leads to, opened only to ask. With
// FILE_FLAG_OPEN_REPARSE_POINT in `flags`, it tells of a link itself.
SystemError FileInformation(const char* name, DWORD flags,
                            BY_HANDLE_FILE_INFORMATION& information) {
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = SystemCall(&SystemCalls::createFileA, name, 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | flags, file);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  error = SystemCall(&SystemCalls::getFileInformationByHandle, file, information);
  SystemCall(&SystemCalls::closeHandle, file);  // opened only to ask, so its close loses nothing
  return SystemErrorOf(error);
}

// The most bytes that one call moves.
constexpr std::size_t kMaxTransfer = 0x7FFFFFFF;

// Reads until `wanted` bytes are in or the file ends, because the system may give fewer. No
// call is made once `available` bytes, those known to be there, are in.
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

// The share mode keeps other writers out while a file is open, so its size stays as it opened.
struct File::OpenedAs {
  std::int64_t size;
};

File::File() = default;

// A file that was written is closed with Close first, which says whether all went out.
File::~File() { static_cast<void>(Close()); }

SystemError File::OpenExisting(const LeftFile& file) {
  const SystemError error =
      Open(file.name.c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, handle_);
  if (error != kSuccess) return error;
  LONGLONG size = 0;
  const DWORD sizeError = SystemCall(&SystemCalls::getFileSize, Handle(handle_), size);
  if (sizeError != ERROR_SUCCESS) {
    static_cast<void>(Close());  // nothing was written, so its close loses nothing
    return SystemErrorOf(sizeError);
  }
  openedAs_ = std::make_unique<OpenedAs>(OpenedAs{size});
  return kSuccess;
}

// Opened with OPEN_ALWAYS: the file is emptied only once it is known to be none of those kept. Its
// identity needs the right to read its attributes, which GENERIC_WRITE lacks.
SystemError File::CreateAlways(const char* name, const KeptFiles& kept) {
  const SystemError opened = Open(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, handle_);
  if (opened != kSuccess) return opened;
  BY_HANDLE_FILE_INFORMATION information{};
  DWORD error = SystemCall(&SystemCalls::getFileInformationByHandle, Handle(handle_), information);
  if (error == ERROR_SUCCESS && kept.Hold(IdentityOfInformation(information))) {
    error = ERROR_ACCESS_DENIED;
  } else if (error == ERROR_SUCCESS &&
             (information.nFileSizeHigh != 0 || information.nFileSizeLow != 0)) {
    // A file opens at its start: its end goes there.
    error = SystemCall(&SystemCalls::setEndOfFile, Handle(handle_));
  }
  if (error != ERROR_SUCCESS) static_cast<void>(Close());  // nothing written, so it loses nothing
  return SystemErrorOf(error);
}

SystemError File::Unchanged() const { return kSuccess; }

SystemError File::Read(void* buffer, std::size_t wanted, std::size_t& got) {
  return ReadWhole(Handle(handle_), buffer, wanted, wanted, got);
}

// Two calls, positioning and reading, because under Wine a ReadFile at an offset costs far more.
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
  return WriteWhole(Handle(handle_), {static_cast<const char*>(bytes), size}, written);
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

SystemError WriteWhole(HANDLE file, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    DWORD count = 0;
    const DWORD error =
        SystemCall(&SystemCalls::writeFile, file, bytes.data() + written,
                   static_cast<DWORD>(std::min(bytes.size() - written, kMaxTransfer)), count);
    if (error != ERROR_SUCCESS) return SystemErrorOf(error);
    if (count == 0) return kErrorDiskFull;  // nothing written means the device is full
    written += count;
  }
  return kSuccess;
}

// Opens nothing, because the presence test is the name's attributes. A reparse point (a link or a
// junction) that is not followed is the name itself.
SystemError FindFile(const char* name, Links links, FileKind& kind) {
  kind = FileKind::kNone;
  DWORD attributes = 0;
  const DWORD error = SystemCall(&SystemCalls::getFileAttributesA, name, attributes);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  if (links == Links::kNotFollowed && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    kind = FileKind::kOther;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    kind = FileKind::kFolder;
  } else {
    kind = FileKind::kRegular;
  }
  return kSuccess;
}

SystemError IdentityOf(const char* name, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  const SystemError error = FileInformation(name, 0, information);
  if (error == kSuccess) identity = IdentityOfInformation(information);
  return error;
}

// The share modes of the opens keep the file from writers, so nothing needs noting.
SystemError FindLeftFile(const char* name, LeftFile& file) {
  FileKind kind = FileKind::kNone;
  const SystemError error = FindFile(name, Links::kFollowed, kind);
  if (error != kSuccess) return error;
  if (kind == FileKind::kFolder) return kErrorAccessDenied;
  file = {name, nullptr};
  return kSuccess;
}

// A stream's handle may lack the right to read attributes that GetFileInformationByHandle needs:
// its identity comes from FileIdInfo. Windows 7 has no such class (ERROR_INVALID_PARAMETER): there
// the stream cannot be told apart. Wine gives volume 0 for a handle left by a POSIX parent.
SystemError TargetOf(StandardStream stream, StreamTarget& target) {
  target = {};
  HANDLE handle = nullptr;
  DWORD error =
      SystemCall(&SystemCalls::getStdHandle,
                 stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, handle);
  DWORD type = FILE_TYPE_UNKNOWN;
  if (error == ERROR_SUCCESS && handle != nullptr) {
    error = SystemCall(&SystemCalls::getFileType, handle, type);
  }
  // A console, a pipe, or no stream at all: no file on disk.
  if (error != ERROR_SUCCESS || type != FILE_TYPE_DISK) return SystemErrorOf(error);
  FILE_ID_INFO information{};
  error = SystemCall(&SystemCalls::getFileIdInfo, handle, information);
  if (error == ERROR_INVALID_PARAMETER) return kSuccess;
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  target = FileIdentity{static_cast<std::uint32_t>(information.VolumeSerialNumber), 0};
  std::memcpy(&target->index, information.FileId.Identifier, sizeof target->index);
  return kSuccess;
}

// A target of no known volume (Wine's) is told by its file index alone.
bool WritesInto(const StreamTarget& target, const FileIdentity& file) {
  return target && file.index == target->index &&
         (target->volume == 0 || file.volume == target->volume);
}

// The name itself is looked at, not what a link leads to, because the link is what goes.
SystemError RemoveFile(const char* name, const KeptFiles& kept) {
  BY_HANDLE_FILE_INFORMATION information{};
  const SystemError looked = FileInformation(name, FILE_FLAG_OPEN_REPARSE_POINT, information);
  if (looked != kSuccess) return looked;
  if (kept.Hold(IdentityOfInformation(information))) return kErrorAccessDenied;
  return SystemErrorOf(SystemCall(&SystemCalls::deleteFileA, name));
}

SystemError MakeFolder(const char* name) {
  return SystemErrorOf(SystemCall(&SystemCalls::createDirectoryA, name));
}

SystemError RenameFile(const char* name, const char* newName) {
  return SystemErrorOf(
      SystemCall(&SystemCalls::moveFileExA, name, newName, MOVEFILE_REPLACE_EXISTING));
}

namespace {

// Opens the name itself, a reparse point not followed, to ask what it is. Without
// FILE_SHARE_DELETE no one can rename it or put a junction in its place while it is open.
DWORD OpenToAsk(const std::wstring& name, HANDLE& opened, BY_HANDLE_FILE_INFORMATION& information) {
  DWORD error = SystemCall(&SystemCalls::createFileW, name.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, opened);
  if (error != ERROR_SUCCESS) return error;
  error = SystemCall(&SystemCalls::getFileInformationByHandle, opened, information);
  // Only looked at, so its close loses nothing.
  if (error != ERROR_SUCCESS) SystemCall(&SystemCalls::closeHandle, opened);
  return error;
}

// Holds the folder open while it is emptied. A reparse point, or a name that is no folder now, is
// refused.
DWORD PinFolder(const std::wstring& name, HANDLE& pinned) {
  BY_HANDLE_FILE_INFORMATION information{};
  const DWORD error = OpenToAsk(name, pinned, information);
  if (error != ERROR_SUCCESS) return error;
  const DWORD attributes = information.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return ERROR_SUCCESS;
  }
  SystemCall(&SystemCalls::closeHandle, pinned);  // only looked at, so its close loses nothing
  return ERROR_ACCESS_DENIED;
}

// Deletes a file that is none of those kept. It is looked at first, because its name may lead to
// a file that the log goes into.
DWORD DeleteUnkept(const std::wstring& name, const KeptFiles& kept) {
  HANDLE file = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION information{};
  DWORD error = OpenToAsk(name, file, information);
  // A file whose look cannot be closed stays open, and stays.
  if (error == ERROR_SUCCESS) error = SystemCall(&SystemCalls::closeHandle, file);
  if (error != ERROR_SUCCESS) return error;
  if (kept.Hold(IdentityOfInformation(information))) return ERROR_ACCESS_DENIED;
  return SystemCall(&SystemCalls::deleteFileW, name.c_str());
}

// RemoveTree on a UTF-16 name, because 7-Zip may write names that the ANSI code page cannot spell.
// A reparse point is removed itself: RemoveDirectoryW takes a junction away, not what it leads to.
DWORD RemoveWideTree(const std::wstring& name, DWORD attributes, std::wstring_view last,
                     const KeptFiles& kept) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DeleteUnkept(name, kept);
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    HANDLE pinned = INVALID_HANDLE_VALUE;
    DWORD error = PinFolder(name, pinned);
    if (error != ERROR_SUCCESS) return error;
    WIN32_FIND_DATAW found{};
    HANDLE search = INVALID_HANDLE_VALUE;
    error = SystemCall(&SystemCalls::findFirstFileW, (name + L"\\*").c_str(), found, search);
    DWORD lastAttributes = 0;
    bool lastFound = false;
    while (error == ERROR_SUCCESS) {
      const std::wstring_view entry = found.cFileName;
      if (!last.empty() && entry == last) {
        lastFound = true;
        lastAttributes = found.dwFileAttributes;
      } else if (entry != L"." && entry != L"..") {
        error = RemoveWideTree(name + L'\\' + found.cFileName, found.dwFileAttributes, {}, kept);
      }
      if (error == ERROR_SUCCESS) error = SystemCall(&SystemCalls::findNextFileW, search, found);
    }
    if (search != INVALID_HANDLE_VALUE) systemCalls.findClose(search);
    if (error == ERROR_NO_MORE_FILES) {
      error = lastFound
                  ? RemoveWideTree(name + L'\\' + std::wstring(last), lastAttributes, {}, kept)
                  : ERROR_SUCCESS;
    }
    // A folder only looked at, so its close loses nothing.
    SystemCall(&SystemCalls::closeHandle, pinned);
    if (error != ERROR_SUCCESS) return error;
  }
  return SystemCall(&SystemCalls::removeDirectoryW, name.c_str());
}

}  // namespace

SystemError RemoveTree(const char* name, const char* last, const KeptFiles& kept) {
  std::wstring wide;
  std::wstring wideLast;
  SystemError error = WideName(name, wide);
  if (error == kSuccess) error = WideName(last, wideLast);
  DWORD attributes = 0;
  if (error == kSuccess) {
    error = SystemErrorOf(SystemCall(&SystemCalls::getFileAttributesW, wide.c_str(), attributes));
  }
  return error != kSuccess ? error
                           : SystemErrorOf(RemoveWideTree(wide, attributes, wideLast, kept));
}

}  // namespace platform
