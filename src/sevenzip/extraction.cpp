#include "sevenzip/extraction.h"

#include "common/console_log.h"
#include "common/errors.h"
#include "common/exit_run.h"
#include "common/files.h"
#include "sevenzip/full_path.h"
#include "sevenzip/locator.h"

namespace {

// The log texts are the tool's fixed output, which users and scripts match byte for byte:
// their spellings stay as they are, odd ones included.
constexpr std::string_view kParamFoundLine = "param1 found...";
constexpr std::string_view kWorkDirLine = "Current work directory is ";
constexpr std::string_view kExpandedArrow = " -> ";
constexpr std::string_view kGoToLine = "i go to ";
constexpr std::string_view kGoToLineEnd = " now...";
constexpr std::string_view kCannotChangeLine = "FAIL: Cannot change work directory to ";
constexpr std::string_view kCommandLineEcho = "i wiil execute this cmdline: ";
constexpr std::string_view kNotFoundLine = "#IVB or #STRINGS files is not found...";
constexpr std::int32_t kExtractionFailedStatus = -2;

// "e": extract without the stored folders; "-y": replace files of the same names unasked.
std::string ParameterText(std::string_view chmFullPath) {
  return "e -y \"" + std::string(chmFullPath) + "\" " + kIvbFileName + " " + kStringsFileName;
}

ShortText ProgramText(const ShortText& sevenZipDir) {
  return ShortText::Join({"\"", sevenZipDir, kSevenZipProgramName, "\""});
}

}  // namespace

int ChangeWorkDir(std::string_view folder) {
  if (folder.empty()) return 0;
  std::string name(folder);
  if (platform::NativePathStyle() == platform::PathStyle::kWindows) name = WithBackslashes(name);
  platform::SystemError result = platform::EnterWorkDir(name.c_str());
  if (result == platform::kSuccess) return 0;
  const int status = static_cast<int>(IoErrorFromSystemError(result));
  return status != 0 ? status : 1;
}

platform::ProcessInvocation SevenZipInvocation(const std::string& sevenZipProgram,
                                               std::string_view chmFullPath) {
  // "-spd": a POSIX name may hold "*", "?" or "[", which 7-Zip would otherwise take as a pattern
  // and extract from every help file that it matches.
  return {"\"" + sevenZipProgram + "\"  " + ParameterText(chmFullPath),
          {sevenZipProgram, "e", "-y", "-spd", std::string(chmFullPath), kIvbFileName,
           kStringsFileName}};
}

std::string RunExtraction(const ShortText& chmArgument, const ShortText& sevenZipDir) {
  LogLine(kParamFoundLine);
  LogLine(ShortText::Join({kWorkDirLine, platform::WorkDir()}));
  const std::string expandedPath = ExpandFullPath(chmArgument);
  LogLine(ShortText::Join({chmArgument, kExpandedArrow, expandedPath}));
  // The help file that the argument names as the system reaches it, which the text rules miss
  // where ".." follows a folder link.
  const std::string chmFullPath =
      platform::SystemPathOf(std::string(chmArgument.View()), expandedPath);
  LogLine(ShortText::Join({kGoToLine, chmFullPath, kGoToLineEnd}));
  // The 7-Zip that the locator found, from the folder it looked in: a relative "Path" must not
  // lead to a program of that name in the help file's folder.
  const std::string sevenZipProgram = platform::AbsoluteName(
      std::string(ShortText::Join({sevenZipDir, kSevenZipProgramName}).View()));

  const std::string folder = FolderPart(chmFullPath, platform::NativePathStyle());
  if (ChangeWorkDir(folder) != 0) {
    // Written whole, unlike every other joined line: a folder name cut short would mislead.
    LogLine(std::string(kCannotChangeLine) + folder);
  }
  // Runs in one folder take turns from here to their end, so that one run's 7-Zip cannot put
  // its pair, or take it away, under another run's feet.
  platform::LockWorkDir();

  // Echoed in two pieces, each cut at 255 bytes on its own and with no blank between them,
  // although the command line itself has two blanks there.
  LogText(ShortText::Join({kCommandLineEcho, ProgramText(sevenZipDir)}));
  LogLine(ShortText::Cut(ParameterText(chmFullPath)));

  // Only this run's extraction is converted: a pair that an earlier run left goes first.
  platform::RemoveFile(kIvbFileName);
  platform::RemoveFile(kStringsFileName);
  // The two files tell whether 7-Zip worked, whatever its exit code.
  platform::RunAndWait(SevenZipInvocation(sevenZipProgram, chmFullPath));

  if (platform::FilePresent(kIvbFileName) && platform::FilePresent(kStringsFileName)) {
    return chmFullPath;
  }
  LogLine(kNotFoundLine);
  platform::RemoveFile(kIvbFileName);
  platform::RemoveFile(kStringsFileName);
  ExitRun(kExtractionFailedStatus);
}
