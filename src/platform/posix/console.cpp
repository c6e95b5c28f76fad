#include "platform/console.h"

#include <unistd.h>

#include <csignal>

#include "platform/posix/system_calls.h"

namespace platform {

void BindConsole() {
  // A reader that went away, or a file-size limit reached, then shows as a failed write, as on
  // Windows, instead of ending the process silently. A parent may leave SIGCHLD ignored, and then
  // the system reaps 7-Zip by itself: the run could not learn how it ended (its wait fails, and
  // the run ends as after a 7-Zip that failed). The system refuses none of these settings but
  // for a signal it does not know; one refused stays as the run inherited it.
  SystemCall(&SystemCalls::signal, SIGPIPE, SIG_IGN);
  SystemCall(&SystemCalls::signal, SIGXFSZ, SIG_IGN);
  SystemCall(&SystemCalls::signal, SIGCHLD, SIG_DFL);
}

SystemError WriteStandardOutput(std::string_view bytes) {
  std::size_t written = 0;
  return WriteWhole(STDOUT_FILENO, bytes, written);
}

}  // namespace platform
