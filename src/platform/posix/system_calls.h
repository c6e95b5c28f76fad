// Every call the tool makes to the system, in one table. An entry returns 0 or the errno of its
// failure, however the system gives it (posix_spawn and liburing return it). A call that never
// fails returns nothing. A test program may fill it with its own functions to make any call fail.
#pragma once

#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#if defined(__linux__)
#include <liburing.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string_view>

#include "platform/system_error.h"

namespace platform {

struct SystemCalls {
  int (*open)(const char* name, int flags, int& descriptor);
  int (*close)(int descriptor);  // an interrupted close has closed the descriptor, so it gives 0
  // `got` and `written` may be fewer bytes than asked for, where the system gives fewer.
  int (*read)(int descriptor, void* buffer, std::size_t size, std::size_t& got);
  int (*pread)(int descriptor, void* buffer, std::size_t size, off_t position, std::size_t& got);
  int (*write)(int descriptor, const void* bytes, std::size_t size, std::size_t& written);
  // Waits, with no time limit, until the descriptor is ready for the events, or has failed. POLLOUT
  // means that it can take more bytes. The next call on it tells of a failure.
  int (*poll)(int descriptor, short events);
  int (*ftruncate)(int descriptor, off_t size);
  int (*fstat)(int descriptor, struct stat& status);
  int (*mkdir)(const char* name, mode_t mode);
  int (*rename)(const char* name, const char* newName);
  // Names in the open folder `at`, or in the working directory for AT_FDCWD.
  int (*openat)(int at, const char* name, int flags, int& descriptor);
  int (*fstatat)(int at, const char* name, struct stat& status, int flags);
  int (*unlinkat)(int at, const char* name, int flags);
  // The open folder's names, read through `folder`. `folder` then owns the descriptor.
  int (*fdopendir)(int descriptor, DIR*& folder);
  // `entry` is null once the folder has no more names.
  int (*readdir)(DIR* folder, dirent*& entry);
  void (*closedir)(DIR* folder);  // the folder was only read, so its close loses nothing
  int (*getcwd)(char* buffer, std::size_t size);
  int (*chdir)(const char* folder);
  int (*realpath)(const char* name, char* resolved);  // `resolved` has room for PATH_MAX bytes
  int (*flock)(int descriptor, int operation);
  // A start that fails in the child comes back as the spawn's own error. The start is made once,
  // never through SystemCall, because EINTR from the child may come back each time it is made.
  int (*spawn)(pid_t& child, const char* program, const posix_spawnattr_t& attributes,
               char* const arguments[]);
  // `ended` is the child's number once it has ended, 0 while it runs (WNOHANG).
  int (*waitpid)(pid_t child, int options, pid_t& ended, int& status);
  int (*kill)(pid_t process, int signal);
  int (*raise)(int signal);
  int (*signal)(int number, void (*handler)(int));
  int (*sigaction)(int number, const struct sigaction& action, struct sigaction& previous);
  int (*sigprocmask)(int how, const sigset_t& signals, sigset_t& previous);
  // What the signal does now, unchanged.
  int (*sigactionOf)(int number, struct sigaction& current);
  // Takes one of the signals that is blocked and pending, waiting until one is.
  int (*sigwait)(const sigset_t& signals, int& signal);
  int (*sigpending)(sigset_t& pending);
  int (*sigaltstack)(const stack_t& stack);
  int (*getrlimit)(int resource, rlimit& limit);
#if defined(__linux__)
  // The ring's set-up, probe for its read operation, hand-over with a wait, wait and close.
  int (*ringInit)(unsigned entries, io_uring& ring);
  int (*ringProbeRead)(io_uring& ring, bool& supported);
  int (*ringSubmitAndWait)(io_uring& ring, unsigned waitCount, unsigned& submitted);
  int (*ringWait)(io_uring& ring, unsigned count);
  void (*ringExit)(io_uring& ring);
#endif
  void (*exit)(int status);  // never returns
};

// The table the tool calls through: the system's own functions, unless a test program set others.
extern SystemCalls systemCalls;

// Makes the call through the table, and makes it again while a signal interrupts it (EINTR). This
// is the one place where an interrupted call is made again. Returns 0 or the errno of its failure.
template <typename... Parameters, typename... Arguments>
int SystemCall(int (*SystemCalls::*entry)(Parameters...), Arguments&&... arguments) {
  int error;
  do {
    error = (systemCalls.*entry)(arguments...);
  } while (error == EINTR);
  return error;
}

// The Windows system error code that stands for an errno value.
SystemError SystemErrorFromErrno(int error);

// Writes all the bytes, in as many writes as the system needs. `written` tells how many went out. A
// non-blocking descriptor that cannot take more for now is waited for.
SystemError WriteWhole(int descriptor, std::string_view bytes, std::size_t& written);

}  // namespace platform
