#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/posix/system_error.h"

extern char** environ;

namespace platform {

std::uint32_t RunAndWait(const ProcessInvocation& invocation) {
  std::vector<char*> argv;
  for (const std::string& argument : invocation.argumentVector) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  int error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) return SystemErrorFromErrno(error);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return kNoExitCode;
  }
  return WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status)) : kNoExitCode;
}

}  // namespace platform
