#include "driver/argument_check.h"

#include "common/console_log.h"
#include "common/exit_run.h"
#include "platform/platform.h"

namespace {

// The log texts are the tool's fixed output, which users and scripts match byte for byte:
// their spellings stay as they are, odd ones included.
constexpr std::string_view kUsageLine = "Usage: hlpmap filename.chm";
constexpr std::int32_t kUsageStatus = -1;

}  // namespace

const std::string& CheckArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1 && platform::RegularFilePresent(arguments.front().c_str())) {
    return arguments.front();
  }
  LogLine(kUsageLine);
  ExitRun(kUsageStatus);
}
