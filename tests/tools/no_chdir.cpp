// Runs a program in a system that lets it enter no folder: installs a seccomp filter under which
// chdir fails with EACCES, as it does for a folder without search rights, then executes the
// program with its arguments.
//   no_chdir PROGRAM [ARGUMENT...]
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "refuse_call.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: no_chdir PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  if (!RefuseCall(__NR_chdir, EACCES)) {
    std::fprintf(stderr, "no_chdir: no seccomp filter: %s\n", std::strerror(errno));
    return 2;
  }
  execvp(argv[1], argv + 1);
  std::fprintf(stderr, "no_chdir: cannot run %s: %s\n", argv[1], std::strerror(errno));
  return 2;
}
