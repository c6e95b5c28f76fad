// Everything hlpmap needs from the operating system. One implementation per system lives in
// posix/ and win32/; the build compiles one of them, and each makes every call to the system
// through its one table of them (system_calls.h). A call that can fail says so in one way: it
// returns a SystemError, kSuccess or a Windows system error code on every system, so the rest of
// the tool has a single error path; what it gives back comes through its last parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A Windows system error code; kSuccess means success. These are the codes the POSIX side
// produces and the ones the error mapping treats apart; Windows may return any other.
enum class SystemError : std::uint32_t {};
constexpr std::uint32_t Code(SystemError error) { return static_cast<std::uint32_t>(error); }
constexpr SystemError kSuccess{0};
constexpr SystemError kErrorFileNotFound{2};
constexpr SystemError kErrorPathNotFound{3};
constexpr SystemError kErrorTooManyOpenFiles{4};
constexpr SystemError kErrorAccessDenied{5};
constexpr SystemError kErrorInvalidHandle{6};
constexpr SystemError kErrorWriteProtect{19};  // the first of the device errors, 19 to 31
constexpr SystemError kErrorGenFailure{31};    // the last of them
constexpr SystemError kErrorSharingViolation{32};
constexpr SystemError kErrorInvalidParameter{87};
constexpr SystemError kErrorDiskFull{112};
constexpr SystemError kErrorNegativeSeek{131};
constexpr SystemError kErrorDirNotEmpty{145};
constexpr SystemError kErrorAlreadyExists{183};
// A program that ran but did not end by itself with exit code 0.
constexpr SystemError kErrorProcessAborted{1067};
// A name that the ANSI code page cannot spell, where the system would put a look-alike in its
// place (a Greek capital omega would become "O").
constexpr SystemError kErrorNoUnicodeTranslation{1113};
// POSIX errors without a Windows counterpart come back as this plus errno, clear of every
// number the error table names.
constexpr std::uint32_t kErrorFromErrno = 10000;

using CodeAddress = std::uintptr_t;

// ---- Start-up and end ----

// The whole command line as one text where the system hands it over so (Windows); nothing
// where the arguments arrive already split (POSIX), and then argv is used as it is.
std::optional<std::string> RawCommandLine();

// Ends the process at once with the status as its exit code; nothing is flushed or closed.
[[noreturn]] void EndProcess(std::int32_t status);

// ---- Console ----

// Binds the console to standard output; called once at start-up, before any write.
void BindConsole();

// Writes all the bytes to standard output.
SystemError WriteStandardOutput(std::string_view bytes);

// ---- Code addresses for the fatal report ----

// Remembers the routines that make up the run's top-level sequence: caller lists stop at the
// first address in one of them.
void SetTopLevelRoutines(std::initializer_list<const void*> routines);

// Return addresses of the active calls, innermost first: the first is the return address into
// the caller of the routine that called CaptureCallers, or with `skip`, that many routines further
// out. Stops after `capacity` entries or once an address in the top-level routine is listed.
// Returns how many were stored.
std::size_t CaptureCallers(std::size_t skip, CodeAddress* out, std::size_t capacity);

// Keeps a routine a frame of its own, so that the fatal report lists it as a caller however the
// compiler optimises. A tail call out of it cannot drop its frame either: the tool is compiled
// without them (CMakeLists.txt).
#if defined(_MSC_VER)
#define HLPMAP_ROUTINE __declspec(noinline)
#else
#define HLPMAP_ROUTINE __attribute__((noinline))
#endif

// The address as an offset from where the program was loaded, so it can be looked up in the
// executable (addr2line -e hlpmap 0xOFFSET).
std::uint32_t ReportOffset(CodeAddress address);

// ---- Processor faults ----

// What went wrong when the processor faulted, or the system raised an exception that nothing
// handles; the error table gives each kind its number.
enum class Fault {
  kAccessViolation,  // an invalid memory access, or an illegal instruction
  kStackOverflow,
  kIntegerDivideByZero,
  kIntegerOverflow,
  kFloatingPoint,
  kPrivilegedInstruction,
  kSevereException,  // Control-C exit, and any other exception of error severity
  kOtherException,
};

// Called with the kind of fault and the address of the faulting instruction. It must end the
// process and may use async-signal-safe calls only.
using FaultReporter = void (*)(Fault fault, CodeAddress address);

// Routes faults (invalid memory access, illegal instruction, stack overflow, ...) to the reporter.
void InstallFaultHandler(FaultReporter reporter);

// ---- Files; names are relative to the working directory ----

// What makes a file itself, whatever the spelling, the case or the links that lead to it: on
// POSIX its device and inode, on Windows its volume serial number and file index.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Sets `identity` to that of the file the name leads to, links followed. Fails where it cannot be
// looked at (kErrorFileNotFound: a name that is not there).
SystemError IdentityOf(const char* name, FileIdentity& identity);

enum class StandardStream { kOutput, kError };
// The file on disk that a standard stream writes into; none for a terminal, a pipe or a closed
// stream.
struct StreamTarget {
  std::optional<FileIdentity> file;
};
// Sets `target` to what the stream writes into.
SystemError TargetOf(StandardStream stream, StreamTarget& target);
// Whether writes to the target land in one of the files.
bool WritesInto(const StreamTarget& target, std::span<const FileIdentity> files);

// A file that another program has just left for this run to open, as the run found it: its name
// and, where the system has no share modes (POSIX), what it was then, so that File::OpenExisting
// opens only that file, unchanged. The step that finds it hands it to the step that opens it.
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

  // Opens the file for reading and writing, letting others only read it. Where the system has no
  // share modes (POSIX), only a regular file opens (else kErrorAccessDenied); it must be the file
  // that was found, unchanged (else kErrorSharingViolation); and what it is and holds is kept for
  // Unchanged.
  SystemError OpenExisting(const LeftFile& file);
  // Creates the file, or empties it when it exists, for writing, letting others only read it.
  // Only a regular file is written (else kErrorAccessDenied): a FIFO of that name cannot block.
  // A file that is `keep` is refused with kErrorAccessDenied before anything of it changes: a
  // name that differs only in case can lead to it.
  SystemError CreateAlways(const char* name, const FileIdentity& keep);
  // After OpenExisting: kErrorSharingViolation once another process has replaced or written the
  // file, which the share mode rules out on Windows; kSuccess while the name still leads to the
  // same file, with the same size and times as when it was found or opened.
  SystemError Unchanged() const;
  // Reads the next `wanted` bytes, with one system call unless the system gives fewer; `got` is
  // smaller only at the end of the file, 0 beyond it.
  SystemError Read(void* buffer, std::size_t wanted, std::size_t& got);
  // Writes the bytes at the current position; `written` tells how many went out, all of them
  // on success.
  SystemError Write(const void* bytes, std::size_t size, std::size_t& written);
  // Cuts a file opened for writing to its first `size` bytes, which it has; where the next write
  // would go is left open.
  SystemError CutTo(std::int64_t size);
  // Closes the handle, if one is open; the file can then be opened again. A failure says that
  // the system may not have written all that was written to the file; the destructor ignores it.
  SystemError Close();

 private:
  // Reads up to `wanted` bytes from the position; `got` is smaller only at the end of the file,
  // 0 at or beyond it. A negative position fails with kErrorNegativeSeek. For BatchReader only.
  SystemError ReadAt(std::int64_t position, void* buffer, std::size_t wanted, std::size_t& got);

  // What the opened file was when it was opened, where the system keeps no share modes.
  struct OpenedAs;

  std::intptr_t handle_ = -1;
  std::unique_ptr<OpenedAs> openedAs_;
};

// What a name leads to, links followed. Only a regular file is for a program to read to its end:
// a FIFO, a device or a socket (POSIX) could keep its reader waiting, or reading, for ever.
enum class FileKind { kNone, kRegular, kFolder, kOther };
// Sets `kind` to what the name leads to; fails (kErrorFileNotFound where nothing is there) with
// kNone.
SystemError FindFile(const char* name, FileKind& kind);

// Sets `file` to a file, not a folder, that another program has just left for this run to open,
// and, where the system has no share modes (POSIX), to what it is and holds now. Fails where it
// is absent (kErrorFileNotFound) or a folder (kErrorAccessDenied).
SystemError FindLeftFile(const char* name, LeftFile& file);

// Deletes the file: kSuccess, or why not (kErrorFileNotFound when it was not there). A file that
// is `keep` is not deleted: kErrorAccessDenied.
SystemError RemoveFile(const char* name, const FileIdentity& keep);

// ---- Reads at positions, a batch at a time ----

// One read of a batch: where it reads and into what, then what came of it.
struct PositionedRead {
  std::int64_t position = 0;
  char* bytes = nullptr;  // room for the reader's readSize bytes
  SystemError result = kSuccess;
  std::size_t got = 0;  // smaller than readSize only at the end of the file, 0 at or beyond it
};

// A file read at positions, `readSize` bytes a read, up to kBatchSize reads at a time. Where the
// system takes many reads at once (io_uring on Linux), a batch goes to it with one system call;
// elsewhere, and once the ring is refused or fails, each read is made in turn. Either way every
// read of a batch is made, with the same bytes and errors; its memory is fixed once the file is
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
  void Close();

  // Makes the reads, at most kBatchSize of them. A negative position is never handed to the
  // system: its read fails with kErrorNegativeSeek.
  void Read(std::span<PositionedRead> batch);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// ---- Paths and the working directory ----

// Windows paths have drive letters and "\" (or "/") separators; POSIX paths have "/" only.
enum class PathStyle { kWindows, kPosix };
PathStyle NativePathStyle();

// Sets `folder` to the working directory, as the system names it. Fails, leaving `folder` empty,
// where the system cannot name it (on POSIX a folder that was deleted or unmounted), or, on
// Windows, where the ANSI code page cannot spell its name (kErrorNoUnicodeTranslation).
SystemError WorkDir(std::string& folder);
// Sets `folder` to the drive's own current directory ("D:\data"), learnt without entering it;
// to nothing where the drive has no such folder that exists, or no drives (POSIX), so that the
// drive's root stands for it. Fails where the ANSI code page cannot spell it.
SystemError DriveDirectory(char letter, std::optional<std::string>& folder);
// Makes the folder, as the run names it, the working directory; on failure it stays as it was.
SystemError EnterWorkDir(const std::string& folder);

// Holds the working directory for this run until the process ends: another hlpmap that asks for
// the same folder waits here until then. What holds it differs:
// - POSIX: a lock on the open folder, which 7-Zip inherits, so that a 7-Zip that outlives the run
//   still holds the folder. Where the file system has no locks, or the folder cannot be read,
//   nothing is held and the run goes on.
// - Windows: a named mutex of the folder's final path, which this process alone holds; 7-Zip
//   ends with the run (RunAndWait). Where the path cannot be had, nothing is held.
// Fails, holding nothing, where the hold cannot be had for another reason.
SystemError LockWorkDir();

// Sets `absolute` to the name as the system resolves it from the working directory now, so that
// it still names the same file after the working directory changes. Fails when a relative name
// cannot be anchored (the working directory cannot be named, or spelled: WorkDir).
SystemError AbsoluteName(const std::string& name, std::string& absolute);

// Sets `path` to the path by which the system reaches the file `name`: `fullPath`, the name's
// full path by the text rules, unless that is another file (on POSIX, a folder link followed by
// ".."); then the system's resolution of the name's folder, joined with its last segment. Where
// the system cannot resolve it, its error, and `path` is left alone: the text's file may be
// another.
SystemError SystemPathOf(const std::string& name, const std::string& fullPath, std::string& path);

// ---- Registry, read only ----

enum class RegistryRoot { kLocalMachine, kCurrentUser };
// The types of registry values, as Windows numbers them.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// A value as the registry stores it: its type and exactly its bytes.
struct RegistryValue {
  std::uint32_t type = kRegNone;  // a registry value type, not a SystemError
  std::string data;

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// What a lookup finds of one value.
struct RegistryLookup {
  bool keyFound = false;  // false when the key is absent or cannot be opened for reading
  // kRegNone and no bytes when the value is absent or its type and size cannot be queried.
  RegistryValue value;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Sets `found` to the named value ("" for the default value) of the key, a path below the root
  // ("Software\7-Zip"), which is opened for reading for this lookup alone. Fails where the bytes
  // of a value with a type and a size above 0 cannot be read; `found.value` then has that type
  // and no bytes.
  virtual SystemError Lookup(RegistryRoot root, const char* key, const char* valueName,
                             RegistryLookup& found) = 0;
};

// The system's registry; on POSIX the registry files that stand in for it.
Registry& SystemRegistry();

// ---- Child processes ----

// A program to start, in both forms: Windows hands `commandLine` over whole; POSIX passes
// `argumentVector`, the program's path first, without a shell. Each system takes the one it needs.
// `madeFiles` names what the program makes in the working directory.
struct ProcessInvocation {
  std::string commandLine;
  std::vector<std::string> argumentVector;
  std::vector<std::string> madeFiles;
};

// Starts the program, sharing the console, the environment and the working directory, and waits
// for it to end without a time limit. On POSIX it starts with every signal at its default and
// none blocked, whatever this process has set or inherited. kSuccess only when it ended by itself
// with exit code 0; kErrorProcessAborted when it failed or was ended from outside; the system's
// error when it could not be started or waited for. A start is made once: one that a signal
// interrupts is a program that could not be started. The program never outlives the run:
// - POSIX: SIGTERM, SIGINT or SIGHUP while this waits ends the program where it still runs,
//   waits for it and removes its `madeFiles` (RemoveFile, never the file `keep`), and then ends
//   this process by the same signal. A
//   signal that this process ignored from its start stays ignored. One that comes once this has
//   returned does what the signal does by default.
// - Windows: it runs in a job that ends it when this process ends.
SystemError RunAndWait(const ProcessInvocation& invocation, const FileIdentity& keep);

}  // namespace platform
