// Runs a program with io_uring refused, as a kernel without it, or a container's seccomp profile,
// refuses it: installs a seccomp filter under which io_uring_setup fails with ENOSYS, then
// executes the program with its arguments. With --enter, io_uring_setup is let through and
// io_uring_enter refused instead, so that a ring can be made but takes nothing. The filter passes
// to every process the program starts, so a test runner started through it runs every tool so.
//   no_io_uring [--enter] PROGRAM [ARGUMENT...]
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool atEnter = argc > 1 && std::strcmp(argv[1], "--enter") == 0;
  char** program = argv + (atEnter ? 2 : 1);
  if (*program == nullptr) {
    std::fputs("usage: no_io_uring [--enter] PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const unsigned refused = atEnter ? __NR_io_uring_enter : __NR_io_uring_setup;
  // The io_uring calls have the same numbers in every system-call table of the kernel, so the
  // architecture need not be looked at.
  sock_filter instructions[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refused, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{sizeof instructions / sizeof instructions[0], instructions};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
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
