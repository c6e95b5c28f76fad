// Runs a program with io_uring refused, as a kernel without it, or a container's seccomp profile,
// refuses it: installs a seccomp filter under which io_uring_setup fails with ENOSYS, then
// executes the program with its arguments. With --enter, io_uring_setup is let through and
// io_uring_enter refused instead, so that a ring can be made but takes nothing. The filter passes
// to every process the program starts, so a test runner started through it runs every tool so.
//   no_io_uring [--enter] PROGRAM [ARGUMENT...]
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "refuse_call.h"

int main(int argc, char** argv) {
  const bool atEnter = argc > 1 && std::strcmp(argv[1], "--enter") == 0;
  char** program = argv + (atEnter ? 2 : 1);
  if (*program == nullptr) {
    std::fputs("usage: no_io_uring [--enter] PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const unsigned refused = atEnter ? __NR_io_uring_enter : __NR_io_uring_setup;
  // The io_uring calls have the same numbers in every system-call table of the kernel.
  if (!RefuseCall(refused, ENOSYS)) {
    std::fprintf(stderr, "no_io_uring: no seccomp filter: %s\n", std::strerror(errno));
    return 2;
  }
  // Without the filter the call would fail otherwise: for the missing parameters (EFAULT), or
  // for the descriptor that is no ring (EBADF).
  if (syscall(refused, -1, 0, 0, 0, nullptr, 0) != -1 || errno != ENOSYS) {
    std::fputs("no_io_uring: the call is not refused\n", stderr);
    return 2;
  }
  execvp(program[0], program);
  std::fprintf(stderr, "no_io_uring: cannot run %s: %s\n", program[0], std::strerror(errno));
  return 2;
}
