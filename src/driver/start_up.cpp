/*
 * Prepares the run in an order that matters: the console is bound before anything can report to
 * it, and the out-of-memory handler is set before the words are split, because that takes memory.
 * The fault and cancel handlers come last, once the errors are prepared.
 */
#include "driver/start_up.h"

#include <new>

#include "common/errors.h"
#include "driver/command_line.h"
#include "driver/fatal_report.h"
#include "platform/call_stack.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/system_error.h"

namespace {

// Reported where it happens, not thrown, because throwing takes memory too.
void HandleOutOfMemory() {
  // Before PrepareErrors has run, the null error selects the short report. A new-handler that
  // returned would make the allocation be tried again, but this call does not return.
  ReportFatalError(ErrorsPrepared() ? RaisedHere(ErrorFromNumber(ErrorNumber::kOutOfMemory), {})
                                    : RaisedHere(nullptr, ErrorNumber::kOutOfMemory));
}

}  // namespace

std::vector<std::string> StartUp(int argc, char** argv,
                                 std::initializer_list<const void*> topLevelRoutines) {
  platform::BindConsole();
  std::set_new_handler(HandleOutOfMemory);

  std::optional<std::string> commandLine = platform::RawCommandLine();
  std::vector<std::string> words =
      commandLine ? SplitCommandLine(*commandLine) : std::vector<std::string>(argv, argv + argc);
  // With no words at all, erasing the first would be undefined.
  if (!words.empty()) words.erase(words.begin());

  PrepareErrors();
  platform::SetTopLevelRoutines(topLevelRoutines);
  platform::InstallFaultHandler(ReportFault);
  platform::InstallCancelHandler();
  return words;
}
