#include "driver/argument_check.h"

#include "common/console_log.h"
#include "common/io_check.h"
#include "common/log_texts.h"
#include "driver/fatal_report.h"
#include "platform/process.h"

namespace {

constexpr std::int32_t kUsageStatus = -1;

}  // namespace

// Only a regular file is for 7-Zip to read to its end. A name that cannot be looked at names no
// help file.
const std::string& CheckArguments(const std::vector<std::string>& arguments) {
  platform::FileKind kind = platform::FileKind::kNone;
  if (arguments.size() == 1 &&
      platform::FindFile(arguments.front().c_str(), platform::Links::kFollowed, kind) ==
          platform::kSuccess &&
      kind == platform::FileKind::kRegular) {
    return arguments.front();
  }
  LogLine(kUsageLine);
  platform::EndProcess(kUsageStatus);
}

// Only standard output is checked here, because the tool writes nothing to standard error. 7-Zip
// writes there, and its target is checked before 7-Zip starts.
platform::KeptFiles CheckLogTargets(const std::vector<std::string>& arguments) {
  platform::KeptFiles targets;
  CheckIo(platform::TargetOf(platform::StandardStream::kOutput, targets.output));
  CheckIo(platform::TargetOf(platform::StandardStream::kError, targets.error));
  // A help file that cannot be looked at here is looked at again once its folder is held.
  platform::FileIdentity helpFile;
  if (targets.output && arguments.size() == 1 &&
      platform::IdentityOf(arguments.front().c_str(), helpFile) == platform::kSuccess &&
      platform::WritesInto(targets.output, helpFile)) {
    platform::EndProcess(kFatalStatus);
  }
  return targets;
}
