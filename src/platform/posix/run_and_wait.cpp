#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/platform.h"

extern char** environ;

namespace platform {

bool RunAndWait(const ProcessInvocation& invocation) {
  std::vector<char*> argv;
  for (const std::string& argument : invocation.argumentVector) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
