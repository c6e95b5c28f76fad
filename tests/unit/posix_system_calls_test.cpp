// Each entry of the POSIX table of system calls against a real failure of its call: the errno
// that the entry gives for it, and what it leaves in its results. The failing-call loop puts
// entries of its own in the table's place, so only these tests run the entries' own error paths.
//
// Not provoked here: an interrupted close (EINTR, which the entry counts as done), because a
// close is interrupted only where a file system's flush waits (NFS, FUSE); a failure of ringExit
// or exit, which give no error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/posix/system_calls.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::systemCalls;

// A descriptor of the file, opened without the table, for a call to fail on.
int Opened(const fs::path& path, int flags) { return ::open(path.c_str(), flags); }

// A descriptor number that was open and is closed now: nothing opens between its close and the
// call that is given it.
int ClosedDescriptor() {
  const int descriptor = ::open("/dev/null", O_RDONLY);
  ::close(descriptor);
  return descriptor;
}

// The entry's wait for a full pipe, which never gets ready, interrupted by an alarm.
int WaitInterrupted() {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_NONBLOCK), 0);
  while (::write(ends[1], "x", 1) == 1) {
  }
  struct sigaction action {};
  action.sa_handler = [](int) {};
  struct sigaction previous {};
  ::sigaction(SIGALRM, &action, &previous);
  const itimerval alarm{{0, 0}, {0, 10000}};
  ::setitimer(ITIMER_REAL, &alarm, nullptr);
  const int error = systemCalls.poll(ends[1], POLLOUT);
  ::sigaction(SIGALRM, &previous, nullptr);
  ::close(ends[0]);
  ::close(ends[1]);
  return error;
}

struct Case {
  const char* what;
  std::function<int()> call;  // the entry's result
  int error;
};

void Check(const Case& test) {
  SCOPED_TRACE(test.what);
  const int error = test.call();
  EXPECT_EQ(error, test.error) << std::strerror(error);
}

}  // namespace

TEST(PosixSystemCalls, EachEntryGivesTheErrnoOfItsCallsFailure) {
  ScratchFolder folder("hlpmap-system-calls-");
  const fs::path missing = folder.Path() / "missing";
  const fs::path file = folder.Path() / "file";
  std::ofstream(file) << "bytes";
  const fs::path subfolder = folder.Path() / "folder";
  fs::create_directory(subfolder);
  const int forReading = Opened(file, O_RDONLY);
  const int onFolder = Opened(subfolder, O_RDONLY | O_DIRECTORY);
  ASSERT_GE(forReading, 0);
  ASSERT_GE(onFolder, 0);
  char buffer[16];
  std::size_t moved = 0;
  struct stat status {};

  const Case cases[] = {
      {"open: a folder, for writing",
       [&] {
         int descriptor = 0;
         const int error = systemCalls.open(subfolder.c_str(), O_WRONLY, descriptor);
         EXPECT_EQ(descriptor, -1);
         return error;
       },
       EISDIR},
      {"close: a closed descriptor", [&] { return systemCalls.close(ClosedDescriptor()); }, EBADF},
      // A read or write that fails moved nothing.
      {"read: a folder",
       [&] {
         moved = 1;
         const int error = systemCalls.read(onFolder, buffer, sizeof buffer, moved);
         EXPECT_EQ(moved, 0u);
         return error;
       },
       EISDIR},
      {"pread: a negative position",
       [&] {
         moved = 1;
         const int error = systemCalls.pread(forReading, buffer, sizeof buffer, -1, moved);
         EXPECT_EQ(moved, 0u);
         return error;
       },
       EINVAL},
      {"write: a descriptor open for reading",
       [&] {
         moved = 1;
         const int error = systemCalls.write(forReading, "x", 1, moved);
         EXPECT_EQ(moved, 0u);
         return error;
       },
       EBADF},
      {"poll: a wait that a signal interrupts", WaitInterrupted, EINTR},
      {"ftruncate: a descriptor open for reading",
       [&] { return systemCalls.ftruncate(forReading, 0); }, EINVAL},
      {"fstatat: a missing file",
       [&] { return systemCalls.fstatat(AT_FDCWD, missing.c_str(), status, 0); }, ENOENT},
      {"fstatat without following a link: a name below a file",
       [&] {
         return systemCalls.fstatat(AT_FDCWD, (file / "below").c_str(), status,
                                    AT_SYMLINK_NOFOLLOW);
       },
       ENOTDIR},
      {"fstat: a closed descriptor", [&] { return systemCalls.fstat(ClosedDescriptor(), status); },
       EBADF},
      {"unlinkat: a missing file",
       [&] { return systemCalls.unlinkat(AT_FDCWD, missing.c_str(), 0); }, ENOENT},
      // The working directory's name is learnt in a buffer that grows while it is too small.
      {"getcwd: a buffer too small", [&] { return systemCalls.getcwd(buffer, 1); }, ERANGE},
      {"getcwd: a working directory that was removed",
       [&] {
         const fs::path previous = fs::current_path();
         const fs::path removed = folder.Path() / "removed";
         fs::create_directory(removed);
         fs::current_path(removed);
         fs::remove(removed);
         char name[PATH_MAX];
         const int error = systemCalls.getcwd(name, sizeof name);
         fs::current_path(previous);
         return error;
       },
       ENOENT},
      {"chdir: a file", [&] { return systemCalls.chdir(file.c_str()); }, ENOTDIR},
      {"realpath: a missing folder",
       [&] {
         char resolved[PATH_MAX];
         return systemCalls.realpath((missing / "name").c_str(), resolved);
       },
       ENOENT},
      {"flock: a closed descriptor", [&] { return systemCalls.flock(ClosedDescriptor(), LOCK_EX); },
       EBADF},
      // posix_spawn gives its error itself, errno untouched.
      {"spawn: a missing program",
       [&] {
         posix_spawnattr_t attributes;
         posix_spawnattr_init(&attributes);
         pid_t child = 0;
         char* const arguments[] = {const_cast<char*>(missing.c_str()), nullptr};
         const int error = systemCalls.spawn(child, missing.c_str(), attributes, arguments);
         posix_spawnattr_destroy(&attributes);
         return error;
       },
       ENOENT},
      {"waitpid: a process that is no child",
       [&] {
         pid_t ended = 0;
         int waited = 0;
         return systemCalls.waitpid(getpid(), WNOHANG, ended, waited);
       },
       ECHILD},
      {"kill: a signal that the system does not know",
       [&] { return systemCalls.kill(getpid(), 1000); }, EINVAL},
      {"raise: a signal that the system does not know", [&] { return systemCalls.raise(1000); },
       EINVAL},
      {"signal: a signal that the system does not know",
       [&] { return systemCalls.signal(1000, SIG_IGN); }, EINVAL},
      {"sigaction: SIGKILL, whose action is fixed",
       [&] {
         struct sigaction action {};
         action.sa_handler = SIG_IGN;
         struct sigaction previous {};
         return systemCalls.sigaction(SIGKILL, action, previous);
       },
       EINVAL},
      {"sigprocmask: a way that the system does not know",
       [&] {
         sigset_t signals;
         sigemptyset(&signals);
         sigset_t previous;
         return systemCalls.sigprocmask(1000, signals, previous);
       },
       EINVAL},
      {"sigaltstack: a stack too small",
       [&] {
         stack_t stack{};
         stack.ss_sp = buffer;
         stack.ss_size = sizeof buffer;
         return systemCalls.sigaltstack(stack);
       },
       ENOMEM},
      {"getrlimit: a resource that the system does not know",
       [&] {
         rlimit limit{};
         return systemCalls.getrlimit(100000, limit);
       },
       EINVAL},
  };
  for (const Case& test : cases) Check(test);
  ::close(forReading);
  ::close(onFolder);
}

#if defined(__linux__)
// The ring's entries give the error that liburing returns negated, or that the kernel gave. A
// ring whose descriptor is closed behind its back fails every call that reaches the kernel.
TEST(PosixSystemCalls, EachRingEntryGivesTheErrnoOfItsCallsFailure) {
  {
    io_uring ring{};
    EXPECT_EQ(systemCalls.ringInit(0, ring), EINVAL) << "ringInit: no entries";
  }
  io_uring ring{};
  if (systemCalls.ringInit(4, ring) != 0) GTEST_SKIP() << "the system refuses io_uring";
  ::close(ring.ring_fd);
  const Case cases[] = {
      // A probe that the kernel does not answer is no probe: the entry gives ENOMEM for it.
      {"ringProbeRead: a closed ring",
       [&] {
         bool supported = false;
         return systemCalls.ringProbeRead(ring, supported);
       },
       ENOMEM},
      {"ringSubmitAndWait: a closed ring",
       [&] {
         unsigned submitted = 1;
         const int error = systemCalls.ringSubmitAndWait(ring, 1, submitted);
         EXPECT_EQ(submitted, 0u);
         return error;
       },
       EBADF},
      {"ringWait: a closed ring", [&] { return systemCalls.ringWait(ring, 1); }, EBADF},
  };
  for (const Case& test : cases) Check(test);
  systemCalls.ringExit(ring);
}
#endif
