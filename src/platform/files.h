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

// What makes a file itself, whatever the spelling, the case or the links that lead to it. On
// POSIX it is its device and inode; on Windows its volume serial number and file index.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Sets `identity` to that of the file the name leads to, links followed. Fails where the file
// cannot be looked at: kErrorFileNotFound for a name that is not there.
SystemError IdentityOf(const char* name, FileIdentity& identity);

enum class StandardStream { kOutput, kError };
// The file on disk that a standard stream writes into. It is none for a terminal, a pipe or a
// closed stream.
struct StreamTarget {
  std::optional<FileIdentity> file;
};
// Sets `target` to what the stream writes into.
SystemError TargetOf(StandardStream stream, StreamTarget& target);
// Whether writes to the target land in one of the files.
bool WritesInto(const StreamTarget& target, std::span<const FileIdentity> files);

// A file that another program has just left for this run to open, as the run found it. It holds
// the file's name. Where the system has no share modes (POSIX), it also holds what the file was
// then, so that File::OpenExisting opens only that file, unchanged. The step that finds it hands
// it to the step that opens it.
struct LeftFile {
  struct FoundAs;  // each system's own; none where share modes keep other writers out

  std::string name;
  std::shared_ptr<const FoundAs> foundAs;
};

// A file that is read forward, or written. A file read at positions is a BatchReader, which keeps
// a File of its own: no file is read both ways.
class File {
  friend class BatchReader;

 public:
  File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes the handle, never flushes anything

  // Opens the file for reading and writing, and lets others only read it. Where the system has no
  // share modes (POSIX), only a regular file opens (else kErrorAccessDenied). It must be the file
  // that was found, unchanged (else kErrorSharingViolation). What it is and holds is kept for
  // Unchanged.
  SystemError OpenExisting(const LeftFile& file);
  // Creates the file, or empties it where it exists, for writing, and lets others only read it.
  // Only a regular file is written (else kErrorAccessDenied): a FIFO of that name cannot block.
  // A file that is `keep` is refused with kErrorAccessDenied before anything of it changes: a
  // name that differs only in case can lead to it.
  SystemError CreateAlways(const char* name, const FileIdentity& keep);
  // After OpenExisting: kSuccess while the name still leads to the same file, with the same size
  // and times as when it was found or opened. kErrorSharingViolation once another process has
  // replaced or written the file, which the share mode rules out on Windows.
  SystemError Unchanged() const;
  // Reads the next `wanted` bytes, with one system call unless the system gives fewer. `got` is
  // smaller only at the end of the file, and 0 beyond it.
  SystemError Read(void* buffer, std::size_t wanted, std::size_t& got);
  // Writes the bytes at the current position. `written` tells how many went out: all of them on
  // success.
  SystemError Write(const void* bytes, std::size_t size, std::size_t& written);
  // Cuts a file opened for writing to its first `size` bytes, which it has. Where the next write
  // would go is left open.
  SystemError CutTo(std::int64_t size);
  // Closes the handle, if one is open; the file can then be opened again. A failure says that the
  // system may not have written all that was written to the file. The destructor ignores it.
  SystemError Close();

 private:
  // Reads up to `wanted` bytes from the position. `got` is smaller only at the end of the file,
  // and 0 at or beyond it. A negative position fails with kErrorNegativeSeek. For BatchReader.
  SystemError ReadAt(std::int64_t position, void* buffer, std::size_t wanted, std::size_t& got);

  // What the opened file was when it was opened, where the system keeps no share modes.
  struct OpenedAs;

  std::intptr_t handle_ = -1;
  std::unique_ptr<OpenedAs> openedAs_;
};

// What a name leads to, links followed. Only a regular file is for a program to read to its end:
// a FIFO, a device or a socket (POSIX) could keep its reader waiting, or reading, for ever.
enum class FileKind { kNone, kRegular, kFolder, kOther };
// Sets `kind` to what the name leads to. Fails with kNone, and kErrorFileNotFound where nothing is
// there.
SystemError FindFile(const char* name, FileKind& kind);

// Sets `file` to a file, not a folder, that another program has just left for this run to open.
// Where the system has no share modes (POSIX), it also sets what the file is and holds now. Fails
// where the file is absent (kErrorFileNotFound) or a folder (kErrorAccessDenied).
SystemError FindLeftFile(const char* name, LeftFile& file);

// Deletes the file: kSuccess, or why not (kErrorFileNotFound where it was not there). A file that
// is `keep` is not deleted: kErrorAccessDenied.
SystemError RemoveFile(const char* name, const FileIdentity& keep);

// One read of a batch: where it reads and into what, then what came of it.
struct PositionedRead {
  std::int64_t position = 0;
  char* bytes = nullptr;  // room for the reader's readSize bytes
  SystemError result = kSuccess;
  std::size_t got = 0;  // smaller than readSize only at the end of the file, 0 at or beyond it
};

// A file read at positions, `readSize` bytes a read, up to kBatchSize reads at a time. Where the
// system takes many reads at once (io_uring on Linux), a batch goes to it with one system call.
// Elsewhere, and once the ring is refused or fails, each read is made in turn. Either way every
// read of a batch is made, with the same bytes and errors. Its memory is fixed once the file is
// open.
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
