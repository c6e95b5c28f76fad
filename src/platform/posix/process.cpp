// The process, and the program it waits for. A cancel of the run (a build tool that stops,
// `timeout`, Control-C, a terminal that closes) ends the program first: it cannot go on writing
// into the working directory once the run has ended.
#include "platform/process.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/posix/system_calls.h"

namespace platform {

std::optional<std::string> RawCommandLine() { return std::nullopt; }

void EndProcess(std::int32_t status) {
  systemCalls.exit(status);
  std::abort();  // never reached: the system's exit does not return, nor may what stands for it
}

std::uint32_t ReportOffset(CodeAddress address) {
  static CodeAddress loadAddress = 0;
  if (loadAddress == 0) {
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&ReportOffset), &info);
    loadAddress = reinterpret_cast<CodeAddress>(info.dli_fbase);
  }
  return static_cast<std::uint32_t>(address - loadAddress);
}

namespace {

constexpr int kCancelSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The program that the run waits for: what a cancel ends and removes, and the file it keeps.
struct Running {
  pid_t child = 0;
  const std::vector<std::string>& madeFiles;
  const FileIdentity& keep;
};

// Set while the run waits for its program, until it has learnt the program's end.
std::atomic<const Running*> running = nullptr;
static_assert(std::atomic<const Running*>::is_always_lock_free);

sigset_t CancelSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : kCancelSignals) sigaddset(&signals, signal);
  return signals;
}

// A cancel while the run waits: the program is ended and waited for, what it made is removed, and
// the run ends by the same signal. Before and after the wait, a cancel does only the default. The
// end is asked for before the kill: until the run learns it, no other process can have the
// child's number. Async-signal-safe calls only.
void Cancel(int signal) {
  if (const Running* program = running.load()) {
    pid_t ended = 0;
    int status = 0;
    if (SystemCall(&SystemCalls::waitpid, program->child, WNOHANG, ended, status) == 0 &&
        ended == 0) {
      SystemCall(&SystemCalls::kill, program->child, SIGKILL);
      SystemCall(&SystemCalls::waitpid, program->child, 0, ended, status);
    }
    // The run ends by the signal all the same: a file that cannot go stays.
    for (const std::string& name : program->madeFiles) {
      static_cast<void>(RemoveFile(name.c_str(), program->keep));
    }
  }
  SystemCall(&SystemCalls::signal, signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigset_t blocked;
  SystemCall(&SystemCalls::sigprocmask, SIG_UNBLOCK, only, blocked);
  SystemCall(&SystemCalls::raise, signal);
  // Where the signal did not end the run, it ends as a shell reports an end by that signal.
  systemCalls.exit(128 + signal);
}

// Puts Cancel in place of each cancel signal's default. One left ignored (nohup) stays ignored.
int InstallCancel() {
  struct sigaction cancel {};
  cancel.sa_handler = Cancel;
  cancel.sa_mask = CancelSignals();  // one cancel at a time
  for (int signal : kCancelSignals) {
    struct sigaction previous {};
    int error = SystemCall(&SystemCalls::sigaction, signal, cancel, previous);
    if (error == 0 && previous.sa_handler == SIG_IGN) {
      struct sigaction replaced {};
      error = SystemCall(&SystemCalls::sigaction, signal, previous, replaced);
    }
    if (error != 0) return error;
  }
  return 0;
}

// Starts the program as if from a fresh shell: every signal at its default and none blocked, not
// with what this process ignores (SIGPIPE, SIGXFSZ) or what its parent left ignored or blocked.
int Spawn(char* const argv[], pid_t& child) {
  posix_spawnattr_t attributes;
  int error = posix_spawnattr_init(&attributes);
  if (error != 0) return error;
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  error = posix_spawnattr_setsigdefault(&attributes, &all);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
  if (error == 0) {
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  // Made once (system_calls.h): a start that a signal interrupted is a program not started.
  if (error == 0) error = systemCalls.spawn(child, argv[0], attributes, argv);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// Starts the program with the cancel signals held back until Cancel knows it, so that a cancel
// that comes while it starts ends it too; the signal mask is as it was on return.
int StartCancellable(char* const argv[], Running& program) {
  sigset_t unblocked;
  int error = SystemCall(&SystemCalls::sigprocmask, SIG_BLOCK, CancelSignals(), unblocked);
  if (error != 0) return error;
  error = InstallCancel();
  pid_t child = 0;
  if (error == 0) error = Spawn(argv, child);
  if (error == 0) {
    program.child = child;
    running.store(&program);
  }
  sigset_t blocked;
  const int restored = SystemCall(&SystemCalls::sigprocmask, SIG_SETMASK, unblocked, blocked);
  return error != 0 ? error : restored;
}

}  // namespace

SystemError RunAndWait(const ProcessInvocation& invocation, const FileIdentity& keep) {
  std::vector<char*> argv;
  for (const std::string& argument : invocation.argumentVector) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  Running program{.madeFiles = invocation.madeFiles, .keep = keep};
  int error = StartCancellable(argv.data(), program);
  pid_t ended = 0;
  int status = 0;
  if (error == 0) error = SystemCall(&SystemCalls::waitpid, program.child, 0, ended, status);
  if (error != 0 && program.child != 0) {
    // A 7-Zip whose end the run cannot learn, or that a cancel could not reach, could go on
    // writing after the run: it is ended first.
    SystemCall(&SystemCalls::kill, program.child, SIGKILL);
    SystemCall(&SystemCalls::waitpid, program.child, 0, ended, status);
  }
  running.store(nullptr);
  if (error != 0) return SystemErrorFromErrno(error);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kSuccess : kErrorProcessAborted;
}

}  // namespace platform
