#include "driver/run.h"

#include <exception>
#include <typeinfo>

#include "common/console_log.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/log_texts.h"
#include "contextmap/converter.h"
#include "driver/argument_check.h"
#include "driver/fatal_report.h"
#include "driver/start_up.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "sevenzip/extraction.h"
#include "sevenzip/locator.h"

int RunHlpmap(int argc, char** argv) {
  try {
    // The converter's steps are the run's top-level sequence too: an error raised in them has no
    // caller lines. Their inner routines show as callers.
    const std::vector<std::string> arguments =
        StartUp(argc, argv,
                {reinterpret_cast<const void*>(&RunHlpmap),
                 reinterpret_cast<const void*>(&ConvertContextMap)});
    const platform::KeptFiles logTargets = CheckLogTargets(arguments);
    const std::string sevenZipDir = LocateSevenZip(platform::SystemRegistry());
    const std::string& chmArgument = CheckArguments(arguments);
    const ExtractedPair pair = RunExtraction(chmArgument, sevenZipDir, logTargets);
    ConvertContextMap(pair);
    LogLine(kExitLine);
    // The pair goes once the last line is out: a run that cannot write it ends with the fatal
    // report, and "#IVB" and "#STRINGS" stay where 7-Zip left them.
    RemovePair(pair.kept);
    platform::EndProcess(0);
  } catch (const RaisedError& raised) {
    ReportFatalError(raised);
  } catch (const std::exception& error) {
    ReportForeignError(typeid(error).name());
  }
}
