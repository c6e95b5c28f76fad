#include <spawn.h>
#include <sys/wait.h>

#include <csignal>

#include "platform/posix/system_calls.h"
#include "platform/posix/system_error.h"

namespace platform {

SystemError RunAndWait(const ProcessInvocation& invocation) {
  std::vector<char*> argv;
  for (const std::string& argument : invocation.argumentVector) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // 7-Zip starts as if from a fresh shell: every signal at its default and none blocked, not with
  // what this process ignores (SIGPIPE, SIGXFSZ) or what its parent left ignored or blocked.
  posix_spawnattr_t attributes;
  int error = posix_spawnattr_init(&attributes);
  if (error != 0) return SystemErrorFromErrno(error);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  pid_t child = 0;
  error = posix_spawnattr_setsigdefault(&attributes, &all);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
  if (error == 0) {
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  if (error == 0) error = SystemCall(&SystemCalls::spawn, child, argv[0], attributes, argv.data());
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return SystemErrorFromErrno(error);
  int status = 0;
  error = SystemCall(&SystemCalls::waitpid, child, status);
  if (error != 0) {
    // A 7-Zip whose end the run cannot learn could go on writing after it: it is ended first.
    SystemCall(&SystemCalls::kill, child, SIGKILL);
    SystemCall(&SystemCalls::waitpid, child, status);
    return SystemErrorFromErrno(error);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kSuccess : kErrorProcessAborted;
}

}  // namespace platform
