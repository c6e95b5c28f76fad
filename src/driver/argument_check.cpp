#include "driver/argument_check.h"

#include "common/console_log.h"
#include "common/io_check.h"
#include "common/log_texts.h"
#include "driver/fatal_report.h"
#include "platform/process.h"

namespace {

constexpr std::int32_t kUsageStatus = -1;

}  // namespace

platform::FileStatus LookAtArgument(const std::vector<std::string>& arguments) {
  platform::FileStatus argument;
  // A name that cannot be looked at names no help file.
  if (arguments.size() == 1) {
    static_cast<void>(
        platform::StatusOf(arguments.front().c_str(), platform::Links::kFollowed, argument));
  }
  return argument;
}

// Only a regular file is for 7-Zip to read to its end.
const std::string& CheckArguments(const std::vector<std::string>& arguments,
                                  const platform::FileStatus& argument) {
  if (arguments.size() == 1 && argument.kind == platform::FileKind::kRegular) {
    return arguments.front();
  }
  LogLine(kUsageLine);
  platform::EndProcess(kUsageStatus);
}

// Only standard output is checked here, because the tool writes nothing to standard error. 7-Zip
// writes there, and its target is checked before 7-Zip starts.
platform::KeptFiles CheckLogTargets(const platform::FileStatus& argument) {
  platform::KeptFiles targets;
  CheckIo(platform::TargetOf(platform::StandardStream::kOutput, targets.output));
  CheckIo(platform::TargetOf(platform::StandardStream::kError, targets.error));
  // A help file that cannot be looked at here is looked at again once its folder is held.
  if (argument.kind != platform::FileKind::kNone &&
      platform::WritesInto(targets.output, argument.identity)) {
    platform::EndProcess(kFatalStatus);
  }
  return targets;
}
