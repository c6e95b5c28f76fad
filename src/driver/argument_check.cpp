#include "driver/argument_check.h"

#include "common/console_log.h"
#include "common/io_check.h"
#include "common/log_texts.h"
#include "driver/fatal_report.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr std::int32_t kUsageStatus = -1;

}  // namespace

const std::string& CheckArguments(const std::vector<std::string>& arguments) {
  // Only a regular file is for 7-Zip to read to its end; a name that cannot be looked at names
  // no help file.
  platform::FileKind kind = platform::FileKind::kNone;
  if (arguments.size() == 1 &&
      platform::FindFile(arguments.front().c_str(), kind) == platform::kSuccess &&
      kind == platform::FileKind::kRegular) {
    return arguments.front();
  }
  LogLine(kUsageLine);
  platform::EndProcess(kUsageStatus);
}

LogTargets CheckLogTargets(const std::vector<std::string>& arguments) {
  LogTargets targets;
  CheckIo(platform::TargetOf(platform::StandardStream::kOutput, targets.output));
  CheckIo(platform::TargetOf(platform::StandardStream::kError, targets.error));
  // A help file that cannot be looked at here is looked at again once its folder is held.
  platform::FileIdentity helpFile;
  if (targets.output && arguments.size() == 1 &&
      platform::IdentityOf(arguments.front().c_str(), helpFile) == platform::kSuccess &&
      platform::WritesInto(targets.output, std::span(&helpFile, 1))) {
    platform::EndProcess(kFatalStatus);
  }
  return targets;
}
