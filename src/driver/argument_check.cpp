#include "driver/argument_check.h"

#include "common/console_log.h"
#include "common/log_texts.h"
#include "platform/platform.h"

namespace {

constexpr std::int32_t kUsageStatus = -1;

}  // namespace

const std::string& CheckArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1 && platform::RegularFilePresent(arguments.front().c_str())) {
    return arguments.front();
  }
  LogLine(kUsageLine);
  platform::EndProcess(kUsageStatus);
}
