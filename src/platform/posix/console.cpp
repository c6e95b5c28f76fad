#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/platform.h"

namespace platform {

void BindConsole() {
  // A reader that went away then shows as a failed write, as it does on Windows, instead of
  // ending the process silently.
  std::signal(SIGPIPE, SIG_IGN);
}

bool WriteStandardOutput(std::string_view bytes) {
  ssize_t written;
  do {
    written = write(STDOUT_FILENO, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
}

}  // namespace platform
