#include "platform/console.h"

#include <unistd.h>

#include <csignal>

#include "platform/posix/system_calls.h"

namespace platform {

void BindConsole() {
  // A reader that went away, or a file-size limit, then shows as a failed write, as on Windows,
  // not as a silent end. With SIGCHLD left ignored the system would reap 7-Zip itself, and the run
  // could not learn how it ended. The system refuses these only for a signal it does not know.
  SystemCall(&SystemCalls::signal, SIGPIPE, SIG_IGN);
  SystemCall(&SystemCalls::signal, SIGXFSZ, SIG_IGN);
  SystemCall(&SystemCalls::signal, SIGCHLD, SIG_DFL);
}

SystemError WriteStandardOutput(std::string_view bytes) {
  std::size_t written = 0;
  return WriteWhole(STDOUT_FILENO, bytes, written);
}

}  // namespace platform
