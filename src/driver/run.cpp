#include "driver/run.h"

#include <exception>
#include <typeinfo>

#include "common/console_log.h"
#include "common/errors.h"
#include "common/exit_run.h"
#include "contextmap/converter.h"
#include "driver/argument_check.h"
#include "driver/fatal_report.h"
#include "driver/start_up.h"
#include "sevenzip/extraction.h"
#include "sevenzip/locator.h"

namespace {

constexpr std::string_view kExitLine = "Exiting program.";

}  // namespace

int RunHlpmap(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments =
        StartUp(argc, argv, reinterpret_cast<const void*>(&RunHlpmap));
    const ShortText sevenZipDir = LocateSevenZip(platform::SystemRegistry());
    const ShortText chmArgument = CheckArguments(arguments);
    const ShortText chmFullPath = RunExtraction(chmArgument, sevenZipDir);
    ConvertContextMap();
    LogLine(kExitLine);
    ExitRun(0);
  } catch (const RaisedError& raised) {
    ReportFatalError(raised);
  } catch (const std::exception& error) {
    ReportForeignError(typeid(error).name());
  }
}
