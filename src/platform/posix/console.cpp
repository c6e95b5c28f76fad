#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/platform.h"

namespace platform {

void BindConsole() {
  // A reader that went away, or a file-size limit reached, then shows as a failed write, as on
  // Windows, instead of ending the process silently.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // A parent may leave SIGCHLD ignored, and then the system reaps 7-Zip by itself: the run could
  // not learn how it ended.
  std::signal(SIGCHLD, SIG_DFL);
}

bool WriteStandardOutput(std::string_view bytes) {
  ssize_t written;
  do {
    written = write(STDOUT_FILENO, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
}

}  // namespace platform
