// Files, by names relative to the working directory, read forward, at positions, or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/system_error.h"

namespace platform {

// What makes a file itself, whatever name, case or link leads to it: device and inode on POSIX,
// volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a name leads to. Only a regular file can be read to its end, because a FIFO, a device or a
// socket (POSIX) may keep its reader waiting for ever.
enum class FileKind { kNone, kRegular, kFolder, kOther };

// Whether a look follows a link to what it leads to, or sees the link itself (kind kOther).
enum class Links { kFollowed, kNotFollowed };

// The presence test: what the name leads to. Fails with kNone: kErrorFileNotFound where nothing is
// there. On Windows it asks only for the name's attributes, so a name that cannot be opened, such
// as a device, still counts.
SystemError FindFile(const char* name, Links links, FileKind& kind);

// The identity of the file that the name leads to, links followed. kErrorFileNotFound where
// nothing is there.
SystemError IdentityOf(const char* name, FileIdentity& identity);

enum class StandardStream { kOutput, kError };
// The file on disk that a standard stream writes into; none for a terminal, a pipe or a closed
// stream.
using StreamTarget = std::optional<FileIdentity>;
SystemError TargetOf(StandardStream stream, StreamTarget& target);
// Whether writes to the target land in the file.
bool WritesInto(const StreamTarget& target, const FileIdentity& file);

// The files that the run must never delete or write: the help file, and the files that the log
// and 7-Zip's messages go into. The run's own files are checked against them, under any name.
struct KeptFiles {
  FileIdentity helpFile;
  StreamTarget output;
  StreamTarget error;

  // Whether either standard stream writes into the file.
  bool Logged(const FileIdentity& file) const {
    return WritesInto(output, file) || WritesInto(error, file);
  }
  // Whether the file is one of those kept.
  bool Hold(const FileIdentity& file) const { return file == helpFile || Logged(file); }
};

// A file that 7-Zip has just left for this run. On POSIX it also holds what the file was then,
// because POSIX has no share modes to keep other writers out: File::OpenExisting opens only that
// file, unchanged.
struct LeftFile {
  struct FoundAs;  // each system's own; none where share modes keep other writers out

  std::string name;
  std::shared_ptr<const FoundAs> foundAs;
};

// A file read forward, or written. A file read at positions is a BatchReader, with a File of its
// own.
class File {
  friend class BatchReader;

 public:
  File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes the handle, never flushes anything

  // Opens the file for reading and writing; others may only read it. On POSIX only a regular file
  // opens (else kErrorAccessDenied), and only as it was found (else kErrorSharingViolation).
  SystemError OpenExisting(const LeftFile& file);
  // Creates the file, or empties it, for writing; others may only read it. Only a regular file is
  // written (else kErrorAccessDenied), because a FIFO of that name could keep the run waiting. A
  // file of those kept is refused likewise, before it changes, because a name in another case, or
  // a link made since, may lead to it.
  SystemError CreateAlways(const char* name, const KeptFiles& kept);
  // After OpenExisting: kErrorSharingViolation once another process has replaced or written the
  // file (its size or times differ), which Windows' share mode rules out.
  SystemError Unchanged() const;
  // Reads the next `wanted` bytes, in one call unless the system gives fewer. `got` is smaller
  // only at the end of the file.
  SystemError Read(void* buffer, std::size_t wanted, std::size_t& got);
  // Writes all the bytes; `written` tells how many went out.
  SystemError Write(const void* bytes, std::size_t size, std::size_t& written);
  // Cuts the file to its first `size` bytes, which it has. Where the next write goes is left open.
  SystemError CutTo(std::int64_t size);
  // Closes the handle, if one is open. A failure says that what was written may not all be on
  // disk. The destructor ignores it.
  SystemError Close();

 private:
  // As Read, at the position. A negative one fails with kErrorNegativeSeek. For BatchReader.
  SystemError ReadAt(std::int64_t position, void* buffer, std::size_t wanted, std::size_t& got);

  // What the opened file was when it was opened, where the system keeps no share modes.
  struct OpenedAs;

  std::intptr_t handle_ = -1;
  std::unique_ptr<OpenedAs> openedAs_;
};

// The left file of that name. Fails where it is absent (kErrorFileNotFound) or a folder
// (kErrorAccessDenied).
SystemError FindLeftFile(const char* name, LeftFile& file);

// Deletes the file, or says why not (kErrorFileNotFound where it is not there). A link is deleted
// itself. A file of those kept is not deleted: kErrorAccessDenied.
SystemError RemoveFile(const char* name, const KeptFiles& kept);

// Makes the folder, which only this user may enter on POSIX (mode 0700).
SystemError MakeFolder(const char* name);

// Gives the file a new name in place of any file of that name.
SystemError RenameFile(const char* name, const char* newName);

// Deletes the file or folder, and a folder's names first, however deep. A link is deleted itself,
// never what it leads to. A file of those kept is not deleted: kErrorAccessDenied. Fails at the
// first name that cannot go. The folder's file `last` goes after all its other names, so a folder
// that cannot go whole keeps it.
SystemError RemoveTree(const char* name, const char* last, const KeptFiles& kept);

// One read of a batch: where it reads and into what, then what came of it.
struct PositionedRead {
  std::int64_t position = 0;
  char* bytes = nullptr;  // room for the reader's readSize bytes
  SystemError result = kSuccess;
  std::size_t got = 0;  // smaller than readSize only at the end of the file, 0 at or beyond it
};

// A file read at positions, `readSize` bytes a read, up to kBatchSize reads at a time. On Linux a
// batch goes to io_uring in one system call. Elsewhere, or once the ring fails, the reads are made
// in turn, with the same bytes and errors. Its memory is fixed once the file is open.
class BatchReader {
 public:
  static constexpr std::size_t kBatchSize = 64;

  explicit BatchReader(std::size_t readSize);
  BatchReader(const BatchReader&) = delete;
  BatchReader& operator=(const BatchReader&) = delete;
  ~BatchReader();

  // The file, as File opens, checks and closes it.
  SystemError OpenExisting(const LeftFile& file);
  SystemError Unchanged() const;
  SystemError Close();

  // Makes the reads, at most kBatchSize of them. A negative position is never handed to the
  // system: its read fails with kErrorNegativeSeek.
  void Read(std::span<PositionedRead> batch);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
