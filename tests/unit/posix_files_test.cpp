// What the POSIX files do in place of Windows' share modes: only regular files open, and an
// input that another process replaces or writes while it is open is noticed. And how the POSIX
// layer takes what the system gives: a new file's mode, a file system without locks, an
// interrupted close.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/posix/system_calls.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// A FIFO would make the open, or the reads, wait for a writer that never comes.
TEST(PosixFile, OnlyRegularFilesOpen) {
  ScratchFolder folder("hlpmap-posix-files-");
  const fs::path fifo = folder.Path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const fs::path linkToFifo = folder.Path() / "link";
  fs::create_symlink(fifo, linkToFifo);
  const fs::path directory = folder.Path() / "directory";
  fs::create_directory(directory);
  for (const fs::path& path : {fifo, linkToFifo, directory}) {
    platform::File input;
    EXPECT_EQ(input.OpenExisting({path, nullptr}), platform::kErrorAccessDenied) << path;
    platform::File output;
    EXPECT_EQ(output.CreateAlways(path.c_str(), {}), platform::kErrorAccessDenied) << path;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// Another process that replaces or writes an input, while it is open or between 7-Zip's end and
// its open, changed what 7-Zip left.
TEST(PosixFile, AnInputReplacedOrWrittenAfterItWasFoundIsASharingViolation) {
  ScratchFolder folder("hlpmap-posix-files-");
  const fs::path path = folder.Path() / "#STRINGS";
  const fs::path other = folder.Path() / "other";
  struct Case {
    const char* what;
    std::function<void()> change;
    platform::SystemError whileOpen;
    platform::SystemError beforeOpen;
  };
  const Case cases[] = {
      {"left alone", [] {}, platform::kSuccess, platform::kSuccess},
      {"read", [&] { std::ifstream(path).get(); }, platform::kSuccess, platform::kSuccess},
      {"emptied", [&] { fs::resize_file(path, 0); }, platform::kErrorSharingViolation,
       platform::kErrorSharingViolation},
      {"grown", [&] { std::ofstream(path, std::ios::app) << "more"; },
       platform::kErrorSharingViolation, platform::kErrorSharingViolation},
      {"written in place, same size",
       [&] { std::ofstream(path, std::ios::in | std::ios::out) << "X"; },
       platform::kErrorSharingViolation, platform::kErrorSharingViolation},
      // Only its change time tells.
      {"written in place, size and modification time put back",
       [&] {
         const fs::file_time_type modified = fs::last_write_time(path);
         std::ofstream(path, std::ios::in | std::ios::out) << "X";
         fs::last_write_time(path, modified);
       },
       platform::kErrorSharingViolation, platform::kErrorSharingViolation},
      {"replaced by a copy",
       [&] {
         Put(other, "pool of names");
         fs::rename(other, path);
       },
       platform::kErrorSharingViolation, platform::kErrorSharingViolation},
      {"removed", [&] { fs::remove(path); }, platform::kErrorSharingViolation,
       platform::kErrorFileNotFound},
  };
  for (const Case& test : cases) {
    Put(path, "pool of names");
    platform::LeftFile found;
    ASSERT_EQ(platform::FindLeftFile(path.c_str(), found), platform::kSuccess) << test.what;
    platform::File file;
    ASSERT_EQ(file.OpenExisting(found), platform::kSuccess) << test.what;
    EXPECT_EQ(file.Unchanged(), platform::kSuccess) << test.what;
    test.change();
    EXPECT_EQ(file.Unchanged(), test.whileOpen) << test.what;

    Put(path, "pool of names");
    ASSERT_EQ(platform::FindLeftFile(path.c_str(), found), platform::kSuccess) << test.what;
    test.change();
    platform::File opened;
    EXPECT_EQ(opened.OpenExisting(found), test.beforeOpen) << test.what;
  }
}

namespace {

// The system's own entries, which the stand-ins below pass on to.
platform::SystemCalls systemEntries;

// The status that the system gives, with times that never change, as a file system that keeps
// coarse times gives them for changes close together (exFAT keeps 2 seconds).
void FreezeTimes(struct stat& status) {
  status.st_mtim = {1, 0};
  status.st_ctim = {1, 0};
}

int StatFrozen(int at, const char* name, struct stat& status, int flags) {
  const int error = systemEntries.fstatat(at, name, status, flags);
  FreezeTimes(status);
  return error;
}

int FstatFrozen(int descriptor, struct stat& status) {
  const int error = systemEntries.fstat(descriptor, status);
  FreezeTimes(status);
  return error;
}

}  // namespace

// Where the times do not tell a change, the size does.
TEST(PosixFile, AnInputWhoseSizeChangedIsASharingViolationWhereTheTimesStayTheSame) {
  ScratchFolder folder("hlpmap-posix-files-");
  const fs::path path = folder.Path() / "#STRINGS";
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"emptied", [&] { fs::resize_file(path, 0); }},
      {"grown", [&] { std::ofstream(path, std::ios::app) << "more"; }},
  };
  systemEntries = platform::systemCalls;
  platform::systemCalls.fstatat = StatFrozen;
  platform::systemCalls.fstat = FstatFrozen;
  for (const auto& [what, change] : cases) {
    Put(path, "pool of names");
    platform::LeftFile found;
    EXPECT_EQ(platform::FindLeftFile(path.c_str(), found), platform::kSuccess) << what;
    platform::File file;
    EXPECT_EQ(file.OpenExisting(found), platform::kSuccess) << what;
    change();
    EXPECT_EQ(file.Unchanged(), platform::kErrorSharingViolation) << what;

    Put(path, "pool of names");
    EXPECT_EQ(platform::FindLeftFile(path.c_str(), found), platform::kSuccess) << what;
    change();
    platform::File opened;
    EXPECT_EQ(opened.OpenExisting(found), platform::kErrorSharingViolation) << what;
  }
  platform::systemCalls = systemEntries;
}

// A file is held to what its own finding saw, which the finder hands over: a later finding of the
// same name, of what replaced it, is another file.
TEST(PosixFile, AFileIsHeldToItsOwnFinding) {
  ScratchFolder folder("hlpmap-posix-files-");
  const fs::path path = folder.Path() / "#IVB";
  Put(path, "first");
  platform::LeftFile first;
  ASSERT_EQ(platform::FindLeftFile(path.c_str(), first), platform::kSuccess);
  Put(folder.Path() / "other", "second");
  fs::rename(folder.Path() / "other", path);
  platform::LeftFile second;
  ASSERT_EQ(platform::FindLeftFile(path.c_str(), second), platform::kSuccess);
  platform::File file;
  EXPECT_EQ(file.OpenExisting(first), platform::kErrorSharingViolation);
  EXPECT_EQ(file.OpenExisting(second), platform::kSuccess);
  platform::LeftFile folderFound;
  EXPECT_EQ(platform::FindLeftFile(folder.Path().c_str(), folderFound),
            platform::kErrorAccessDenied);
}

// Only a regular file, or a link to one, is a file that 7-Zip can read to its end. A link that is
// not followed is seen itself. A link's identity is that of what it leads to.
TEST(PosixFile, OnlyARegularFileIsFoundAsOneToReadWhole) {
  ScratchFolder folder("hlpmap-posix-files-");
  const fs::path regular = folder.Path() / "regular";
  Put(regular, "ITSF");
  const fs::path linkToRegular = folder.Path() / "link";
  fs::create_symlink(regular, linkToRegular);
  const fs::path fifo = folder.Path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const fs::path linkToDevice = folder.Path() / "device";
  fs::create_symlink("/dev/zero", linkToDevice);
  using Kind = platform::FileKind;
  using platform::Links;
  const std::tuple<fs::path, Links, Kind> cases[] = {
      {regular, Links::kFollowed, Kind::kRegular},
      {regular, Links::kNotFollowed, Kind::kRegular},
      {linkToRegular, Links::kFollowed, Kind::kRegular},
      {linkToRegular, Links::kNotFollowed, Kind::kOther},
      {fifo, Links::kFollowed, Kind::kOther},
      {linkToDevice, Links::kFollowed, Kind::kOther},
      {folder.Path(), Links::kFollowed, Kind::kFolder},
  };
  for (const auto& [path, links, expected] : cases) {
    Kind kind = Kind::kNone;
    EXPECT_EQ(platform::FindFile(path.c_str(), links, kind), platform::kSuccess) << path;
    EXPECT_EQ(kind, expected) << path;
  }
  Kind kind = Kind::kRegular;
  EXPECT_EQ(platform::FindFile((folder.Path() / "missing").c_str(), Links::kFollowed, kind),
            platform::kErrorFileNotFound);
  EXPECT_EQ(kind, Kind::kNone);
  platform::FileIdentity file, link, device;
  ASSERT_EQ(platform::IdentityOf(regular.c_str(), file), platform::kSuccess);
  ASSERT_EQ(platform::IdentityOf(linkToRegular.c_str(), link), platform::kSuccess);
  ASSERT_EQ(platform::IdentityOf(linkToDevice.c_str(), device), platform::kSuccess);
  EXPECT_EQ(link, file);
  EXPECT_NE(device, file);
}

// "MAP.H" gets the mode that the umask leaves, as any program's new file does.
TEST(PosixFile, ANewFileGetsTheModeThatTheUmaskLeaves) {
  ScratchFolder folder("hlpmap-posix-files-");
  const fs::path path = folder.Path() / "MAP.H";
  const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {002, 0664}, {077, 0600}};
  for (const auto& [mask, mode] : cases) {
    fs::remove(path);
    const mode_t before = umask(mask);
    platform::File map;
    const platform::SystemError created = map.CreateAlways(path.c_str(), {});
    umask(before);
    ASSERT_EQ(created, platform::kSuccess) << mask;
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode) << mask;
  }
}

namespace {

int flockError = 0;

}  // namespace

// Where the file system has no locks, the run goes on unlocked; any other failure of the lock
// ends it.
TEST(PosixFolderLock, AFileSystemWithoutLocksLetsTheRunGoOnUnlocked) {
  EnteredScratchFolder folder("hlpmap-posix-lock-");
  const platform::SystemCalls system = platform::systemCalls;
  platform::systemCalls.flock = [](int, int) { return flockError; };
  const std::pair<int, platform::SystemError> cases[] = {
      {0, platform::kSuccess},
      {ENOLCK, platform::kSuccess},
      {EOPNOTSUPP, platform::kSuccess},
      {EIO, platform::SystemErrorFromErrno(EIO)},
  };
  for (const auto& [error, result] : cases) {
    flockError = error;
    EXPECT_EQ(platform::LockWorkDir(), result) << error;
  }
  platform::systemCalls = system;
}

#if defined(__linux__)
namespace {

constexpr int kInterruptedDescriptor = 900;

// Closes a descriptor through the table's entry under a seccomp filter that makes its close fail
// with EINTR, and ends with what the entry gave (100 where the filter cannot be had).
[[noreturn]] void CloseInterrupted() {
  dup2(STDERR_FILENO, kInterruptedDescriptor);
  sock_filter instructions[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kInterruptedDescriptor, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINTR),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{sizeof instructions / sizeof instructions[0], instructions};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0 ||
      syscall(__NR_close, kInterruptedDescriptor) != -1 || errno != EINTR) {
    _exit(100);
  }
  _exit(platform::systemCalls.close(kInterruptedDescriptor));
}

}  // namespace

// Linux closes the descriptor even when a signal interrupts its close, so the close is done: it
// is not made again, on a descriptor that another open may have taken meanwhile.
TEST(PosixCloseDeathTest, AnInterruptedCloseIsDone) {
  EXPECT_EXIT(CloseInterrupted(), ::testing::ExitedWithCode(0), "");
}
#endif

namespace {

// Where the next openat of a folder named `swapped` happens, that folder has just been swapped
// for a link to `outside`: as another process could do between the look at a name and its open.
std::string swapped;
fs::path outside;

int SwapThenOpen(int at, const char* name, int flags, int& descriptor) {
  if (name == swapped) {
    fs::rename(fs::path("#HLPMAP") / name, fs::path("#HLPMAP") / (swapped + ".moved"));
    fs::create_directory_symlink(outside, fs::path("#HLPMAP") / name);
    swapped.clear();
  }
  return systemEntries.openat(at, name, flags, descriptor);
}

}  // namespace

// A folder of the tree swapped for a link to another folder, after it was looked at: the removal
// never reaches into that other folder, and fails.
TEST(PosixFile, RemovingATreeNeverFollowsAFolderSwappedForALink) {
  EnteredScratchFolder entered("hlpmap-posix-tree-");
  ScratchFolder elsewhere("hlpmap-posix-outside-");
  Put(elsewhere.Path() / "kept", "kept");
  fs::create_directories("#HLPMAP/deeper");
  Put("#HLPMAP/#RUN", "");
  Put("#HLPMAP/deeper/x", "x");
  outside = elsewhere.Path();
  swapped = "deeper";
  systemEntries = platform::systemCalls;
  platform::systemCalls.openat = SwapThenOpen;
  const platform::SystemError removed = platform::RemoveTree("#HLPMAP", "#RUN", {});
  platform::systemCalls = systemEntries;
  EXPECT_NE(removed, platform::kSuccess);
  EXPECT_TRUE(fs::exists(elsewhere.Path() / "kept"));
  EXPECT_TRUE(fs::exists("#HLPMAP/#RUN"));
  fs::remove("#HLPMAP/deeper");  // the link, before the folder it leads to goes
}
