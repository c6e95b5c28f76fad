#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace platform {
namespace {

// The errno of a call that failed with -1 (or a null pointer), or 0.
int ErrorOf(bool failed) { return failed ? errno : 0; }

// A count of bytes, or the errno of a call that failed with -1.
int Transferred(ssize_t count, std::size_t& bytes) {
  bytes = count < 0 ? 0 : static_cast<std::size_t>(count);
  return ErrorOf(count < 0);
}

}  // namespace

SystemError SystemErrorFromErrno(int error) {
  switch (error) {
    case 0: return kSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOSPC:
    case EFBIG: return kErrorDiskFull;  // a file-size limit is a full disk, as far as MAP.H goes
    case EINVAL: return kErrorInvalidParameter;
    default: return SystemError{kErrorFromErrno + static_cast<std::uint32_t>(error)};
  }
}

SystemCalls systemCalls = {
    .open =
        [](const char* name, int flags, int& descriptor) {
          descriptor = ::open(name, flags, 0666);
          return ErrorOf(descriptor < 0);
        },
    .close =
        [](int descriptor) {
          // Linux closes the descriptor even on an interrupted close, so it is not made again.
          return ::close(descriptor) != 0 && errno != EINTR ? errno : 0;
        },
    .read = [](int descriptor, void* buffer, std::size_t size,
               std::size_t& got) { return Transferred(::read(descriptor, buffer, size), got); },
    .pread =
        [](int descriptor, void* buffer, std::size_t size, off_t position, std::size_t& got) {
          return Transferred(::pread(descriptor, buffer, size, position), got);
        },
    .write =
        [](int descriptor, const void* bytes, std::size_t size, std::size_t& written) {
          return Transferred(::write(descriptor, bytes, size), written);
        },
    .poll =
        [](int descriptor, short events) {
          pollfd waited{descriptor, events, 0};
          return ErrorOf(::poll(&waited, 1, -1) < 0);
        },
    .ftruncate = [](int descriptor, off_t size) { return ErrorOf(::ftruncate(descriptor, size)); },
    .fstat = [](int descriptor,
                struct stat& status) { return ErrorOf(::fstat(descriptor, &status)); },
    .mkdir = [](const char* name, mode_t mode) { return ErrorOf(::mkdir(name, mode)); },
    .rename = [](const char* name,
                 const char* newName) { return ErrorOf(::rename(name, newName)); },
    .openat =
        [](int at, const char* name, int flags, int& descriptor) {
          descriptor = ::openat(at, name, flags);
          return ErrorOf(descriptor < 0);
        },
    .fstatat = [](int at, const char* name, struct stat& status,
                  int flags) { return ErrorOf(::fstatat(at, name, &status, flags)); },
    .unlinkat = [](int at, const char* name,
                   int flags) { return ErrorOf(::unlinkat(at, name, flags)); },
    .fdopendir =
        [](int descriptor, DIR*& folder) {
          folder = ::fdopendir(descriptor);
          return ErrorOf(folder == nullptr);
        },
    .readdir =
        [](DIR* folder, dirent*& entry) {
          errno = 0;  // the end of the folder leaves it alone
          entry = ::readdir(folder);
          return entry == nullptr ? errno : 0;
        },
    .closedir = [](DIR* folder) { static_cast<void>(::closedir(folder)); },
    .getcwd = [](char* buffer,
                 std::size_t size) { return ErrorOf(::getcwd(buffer, size) == nullptr); },
    .chdir = [](const char* folder) { return ErrorOf(::chdir(folder)); },
    .realpath = [](const char* name,
                   char* resolved) { return ErrorOf(::realpath(name, resolved) == nullptr); },
    .flock = [](int descriptor, int operation) { return ErrorOf(::flock(descriptor, operation)); },
    .spawn =
        [](pid_t& child, const char* program, const posix_spawnattr_t& attributes,
           char* const arguments[]) {
          return posix_spawn(&child, program, nullptr, &attributes, arguments, environ);
        },
    .waitpid =
        [](pid_t child, int options, pid_t& ended, int& status) {
          ended = ::waitpid(child, &status, options);
          return ErrorOf(ended < 0);
        },
    .kill = [](pid_t process, int signal) { return ErrorOf(::kill(process, signal)); },
    .raise = [](int signal) { return ErrorOf(::raise(signal) != 0); },
    .signal = [](int number,
                 void (*handler)(int)) { return ErrorOf(std::signal(number, handler) == SIG_ERR); },
    .sigaction =
        [](int number, const struct sigaction& action, struct sigaction& previous) {
          return ErrorOf(::sigaction(number, &action, &previous));
        },
    .sigprocmask =
        [](int how, const sigset_t& signals, sigset_t& previous) {
          return ErrorOf(::sigprocmask(how, &signals, &previous));
        },
    .sigactionOf =
        [](int number, struct sigaction& current) {
          return ErrorOf(::sigaction(number, nullptr, &current));
        },
    .sigwait = [](const sigset_t& signals, int& signal) { return ::sigwait(&signals, &signal); },
    .sigpending = [](sigset_t& pending) { return ErrorOf(::sigpending(&pending)); },
    .sigaltstack = [](const stack_t& stack) { return ErrorOf(::sigaltstack(&stack, nullptr)); },
    .getrlimit = [](int resource, rlimit& limit) { return ErrorOf(::getrlimit(resource, &limit)); },
#if defined(__linux__)
    .ringInit = [](unsigned entries,
                   io_uring& ring) { return -io_uring_queue_init(entries, &ring, 0); },
    .ringProbeRead =
        [](io_uring& ring, bool& supported) {
          io_uring_probe* probe = io_uring_get_probe_ring(&ring);
          if (probe == nullptr) return ENOMEM;  // the probe's memory, or the kernel's answer
          supported = io_uring_opcode_supported(probe, IORING_OP_READ) != 0;
          io_uring_free_probe(probe);
          return 0;
        },
    .ringSubmitAndWait =
        [](io_uring& ring, unsigned waitCount, unsigned& submitted) {
          const int count = io_uring_submit_and_wait(&ring, waitCount);
          submitted = count < 0 ? 0 : static_cast<unsigned>(count);
          return count < 0 ? -count : 0;
        },
    .ringWait =
        [](io_uring& ring, unsigned count) {
          io_uring_cqe* completion = nullptr;
          return -io_uring_wait_cqe_nr(&ring, &completion, count);
        },
    .ringExit = [](io_uring& ring) { io_uring_queue_exit(&ring); },
#endif
    .exit = [](int status) { _exit(status); },
};

}  // namespace platform
