#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include "platform/platform.h"

extern char** environ;

namespace platform {

bool RunAndWait(const ProcessInvocation& invocation) {
  std::vector<char*> argv;
  for (const std::string& argument : invocation.argumentVector) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // 7-Zip starts as if from a fresh shell: every signal at its default and none blocked, not with
  // what this process ignores (SIGPIPE, SIGXFSZ) or what its parent left ignored or blocked.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  pid_t child = 0;
  const bool started =
      posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
      posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0 &&
      posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  if (!started) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
