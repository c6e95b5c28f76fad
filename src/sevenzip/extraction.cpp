#include "sevenzip/extraction.h"

#include "common/console_log.h"
#include "common/errors.h"
#include "common/exit_run.h"
#include "common/files.h"
#include "sevenzip/full_path.h"
#include "sevenzip/locator.h"

namespace {

constexpr std::int32_t kExtractionFailedStatus = -2;

}  // namespace

int ChangeWorkDir(const ShortText& folder) {
  if (folder.Empty()) return 0;
  std::string name(folder.View());
  if (platform::NativePathStyle() == platform::PathStyle::kWindows) name = WithBackslashes(name);
  platform::SystemError result = platform::EnterDirectory(name.c_str());
  if (result == platform::kSuccess) return 0;
  std::uint16_t status = IoErrorFromSystemError(result);
  return status != 0 ? status : 1;
}

std::string SevenZipCommandLine(const ShortText& programText, const ShortText& parameterText) {
  ShortText programPart = programText.View().find('"') != std::string_view::npos
                              ? programText
                              : ShortText::Join({"\"", programText, "\""});
  return std::string(programPart.View()) + "  " + std::string(parameterText.View());
}

ShortText RunExtraction(const ShortText& chmArgument, const ShortText& sevenZipDir) {
  LogLine("param1 found...");
  LogLine(ShortText::Join({"Current work directory is ", platform::CurrentDirectory()}));
  const ShortText chmFullPath(ExpandFullPath(chmArgument));
  LogLine(ShortText::Join({chmArgument, " -> ", chmFullPath}));
  LogLine(ShortText::Join({"i go to ", chmFullPath, " now..."}));

  const ShortText folder(FolderPart(chmFullPath, platform::NativePathStyle()));
  if (ChangeWorkDir(folder) != 0) {
    LogLine("FAIL: Cannot change work directory to " + std::string(folder.View()));
  }

  const ShortText programText =
      ShortText::Join({"\"", sevenZipDir, kSevenZipProgramName, "\""});
  const ShortText parameterText =
      ShortText::Join({"e -y \"", chmFullPath, "\" ", kIvbFileName, " ", kStringsFileName});
  LogText(ShortText::Join({"i wiil execute this cmdline: ", programText}));
  LogLine(parameterText);

  // Neither a failed start nor the exit code matters: the two files tell whether 7-Zip worked.
  const ShortText programPath = ShortText::Join({sevenZipDir, kSevenZipProgramName});
  platform::RunAndWait(SevenZipCommandLine(programText, parameterText),
                       {std::string(programPath.View()), "e", "-y", std::string(chmFullPath.View()),
                        kIvbFileName, kStringsFileName});

  if (FilePresent(kIvbFileName) && FilePresent(kStringsFileName)) return chmFullPath;
  LogLine("#IVB or #STRINGS files is not found...");
  RemoveFile(kIvbFileName);
  RemoveFile(kStringsFileName);
  ExitRun(kExtractionFailedStatus);
}
