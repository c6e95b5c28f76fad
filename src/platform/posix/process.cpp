// The process, and the program it waits for. A cancel ends the program first, because it must not
// go on writing into the help file's folder after the run. A cancel comes from a build tool that
// stops, from `timeout`, from Control-C or from a terminal that closes. The hold blocks the cancel
// signals, so sigwait takes them in plain code and no signal handler runs.
#include "platform/process.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/posix/system_calls.h"

namespace platform {

std::optional<std::string> RawCommandLine() { return std::nullopt; }

void EndProcess(std::int32_t status) {
  systemCalls.exit(status);
  std::abort();  // never reached, because exit does not return, nor may a test's stand-in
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

// Every signal whose default action ends the process, but the faults, because faults.cpp reports
// them, and SIGPIPE and SIGXFSZ, which the tool ignores so that a write fails instead.
std::vector<int> TerminatingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS};
  // Signals that only some systems have.
#if defined(SIGSTKFLT)
  signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGPOLL)
  signals.push_back(SIGPOLL);
#endif
#if defined(SIGPWR)
  signals.push_back(SIGPWR);
#endif
#if defined(SIGEMT)
  signals.push_back(SIGEMT);
#endif
#if defined(SIGRTMIN)
  // SIGRTMIN is the first real-time signal that the C library leaves to programs.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  return signals;
}

// The hold. It keeps the signals that it blocks (the cancels and SIGCHLD), the signal mask from
// before it, and the cancel that RunAndWait took.
struct Hold {
  sigset_t held;
  sigset_t before;
  int cancel = 0;
};
Hold hold;

}  // namespace

// Does nothing, because outside the hold a signal does its default.
void InstallCancelHandler() {}

// A signal that was left ignored (by nohup, for example) stays ignored. It is not held, so it never
// counts as a cancel. SIGCHLD is held too, because RunAndWait takes it to learn that 7-Zip ended.
SystemError HoldCancels() {
  sigemptyset(&hold.held);
  for (int signal : TerminatingSignals()) {
    struct sigaction current {};
    const int error = SystemCall(&SystemCalls::sigactionOf, signal, current);
    if (error != 0) return SystemErrorFromErrno(error);
    if (current.sa_handler != SIG_IGN) sigaddset(&hold.held, signal);
  }
  sigaddset(&hold.held, SIGCHLD);
  return SystemErrorFromErrno(
      SystemCall(&SystemCalls::sigprocmask, SIG_BLOCK, hold.held, hold.before));
}

bool CancelCame() {
  if (hold.cancel != 0) return true;
  sigset_t pending;
  if (SystemCall(&SystemCalls::sigpending, pending) != 0) return false;
  for (int signal : TerminatingSignals()) {
    if (sigismember(&hold.held, signal) == 1 && sigismember(&pending, signal) == 1) {
      hold.cancel = signal;
      return true;
    }
  }
  return false;
}

// The signal is raised again, at its default, and let through alone. The run ends by it.
void EndCancelled() {
  const int signal = hold.cancel;
  SystemCall(&SystemCalls::signal, signal, SIG_DFL);
  SystemCall(&SystemCalls::raise, signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigset_t blocked;
  SystemCall(&SystemCalls::sigprocmask, SIG_UNBLOCK, only, blocked);
  // Where the signal did not end the run, it ends with the status a shell reports for that signal.
  EndProcess(128 + signal);
}

SystemError ReleaseCancels() {
  sigset_t held;
  return SystemErrorFromErrno(
      SystemCall(&SystemCalls::sigprocmask, SIG_SETMASK, hold.before, held));
}

namespace {

// Starts the program as if from a fresh shell, every signal at its default and none blocked. It
// takes on nothing that this process ignores (SIGPIPE, SIGXFSZ) or holds, nor what its parent left.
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
  // The start is made once (system_calls.h). A start that a signal interrupted is a program not
  // started.
  if (error == 0) error = systemCalls.spawn(child, argv[0], attributes, argv);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// Waits for the child's end or a cancel, whichever comes first. Both signals are held, so neither
// is lost while the other is dealt with.
int WaitForEndOrCancel(pid_t child, int& status) {
  for (;;) {
    int signal = 0;
    int error = SystemCall(&SystemCalls::sigwait, hold.held, signal);
    if (error != 0) return error;
    // Some systems' sigwait gives no signal when it was interrupted. It is then made again.
    if (signal == 0) continue;
    if (signal != SIGCHLD) {
      hold.cancel = signal;
      return ECANCELED;
    }
    // SIGCHLD also comes when the child stops or goes on. Only its end counts.
    pid_t ended = 0;
    error = SystemCall(&SystemCalls::waitpid, child, WNOHANG, ended, status);
    if (error != 0 || ended == child) return error;
  }
}

}  // namespace

SystemError RunAndWait(const ProcessInvocation& invocation) {
  std::vector<char*> argv;
  for (const std::string& argument : invocation.argumentVector) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  int error = Spawn(argv.data(), child);
  if (error != 0) return SystemErrorFromErrno(error);
  int status = 0;
  error = WaitForEndOrCancel(child, status);
  if (error != 0) {
    // A 7-Zip that was cancelled, or whose end the run cannot learn, is ended first, because it
    // could go on writing after the run.
    pid_t ended = 0;
    SystemCall(&SystemCalls::kill, child, SIGKILL);
    SystemCall(&SystemCalls::waitpid, child, 0, ended, status);
  }
  if (error == ECANCELED) return kErrorProcessAborted;
  if (error != 0) return SystemErrorFromErrno(error);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kSuccess : kErrorProcessAborted;
}

}  // namespace platform
