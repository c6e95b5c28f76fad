#include "driver/argument_check.h"

#include "common/console_log.h"
#include "common/exit_run.h"
#include "common/files.h"

namespace {

// The log texts are the tool's fixed output, which users and scripts match byte for byte:
// their spellings stay as they are, odd ones included.
constexpr std::string_view kUsageLine = "Usage: hlpmap filename.chm";
constexpr std::int32_t kUsageStatus = -1;

}  // namespace

ShortText CheckArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1) {
    const ShortText chmArgument = ShortText::Cut(arguments.front());
    if (FilePresent(chmArgument)) return chmArgument;
  }
  LogLine(kUsageLine);
  ExitRun(kUsageStatus);
}
