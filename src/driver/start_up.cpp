#include "driver/start_up.h"

#include <new>

#include "common/errors.h"
#include "driver/command_line.h"
#include "driver/fatal_report.h"
#include "platform/platform.h"

namespace {

void HandleOutOfMemory() {
  if (!ErrorsPrepared()) RaiseRuntimeError(ErrorNumber::kOutOfMemory);
  Raise(ErrorFromNumber(ErrorNumber::kOutOfMemory));
}

}  // namespace

std::vector<std::string> StartUp(int argc, char** argv,
                                 std::initializer_list<const void*> topLevelRoutines) {
  platform::BindConsole();
  std::set_new_handler(HandleOutOfMemory);

  std::optional<std::string> commandLine = platform::RawCommandLine();
  std::vector<std::string> words =
      commandLine ? SplitCommandLine(*commandLine) : std::vector<std::string>(argv, argv + argc);
  if (!words.empty()) words.erase(words.begin());

  PrepareErrors();
  platform::SetTopLevelRoutines(topLevelRoutines);
  platform::InstallFaultHandler(ReportFault);
  return words;
}
