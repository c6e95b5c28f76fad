#include "sevenzip/extraction.h"

#include "common/console_log.h"
#include "common/errors.h"
#include "common/exit_run.h"
#include "common/files.h"
#include "common/io_check.h"
#include "common/log_texts.h"
#include "sevenzip/full_path.h"
#include "sevenzip/locator.h"

namespace {

constexpr std::int32_t kExtractionFailedStatus = -2;

// "e": extract without the stored folders; "-y": replace files of the same names unasked.
std::string ParameterText(std::string_view chmFullPath) {
  return "e -y \"" + std::string(chmFullPath) + "\" " + kIvbFileName + " " + kStringsFileName;
}

ShortText ProgramText(const ShortText& sevenZipDir) {
  return ShortText::Join({"\"", sevenZipDir, kSevenZipProgramName, "\""});
}

}  // namespace

platform::ProcessInvocation SevenZipInvocation(const std::string& sevenZipProgram,
                                               std::string_view chmFullPath) {
  // "-spd": a POSIX name may hold "*", "?" or "[", which 7-Zip would otherwise take as a pattern
  // and extract from every help file that it matches.
  return {"\"" + sevenZipProgram + "\"  " + ParameterText(chmFullPath),
          {sevenZipProgram, "e", "-y", "-spd", std::string(chmFullPath), kIvbFileName,
           kStringsFileName}};
}

namespace {

// Only this run's extraction is converted: a pair that an earlier run left goes first, and one
// that cannot go ends the run, every file kept.
HLPMAP_ROUTINE void ClearEarlierPair() {
  for (const char* name : {kIvbFileName, kStringsFileName}) {
    const platform::SystemError removal = platform::RemoveFile(name);
    if (removal != platform::kErrorFileNotFound) CheckIo(removal);
  }
}

// The path of the help file as the system reaches it; a path the system cannot resolve ends the
// run with its error, rather than have it convert the file that the text names.
HLPMAP_ROUTINE std::string SystemPath(const std::string& chmArgument,
                                      const std::string& expandedPath) {
  std::string path;
  CheckIo(platform::SystemPathOf(chmArgument, expandedPath, path));
  return path;
}

}  // namespace

void RunExtraction(const std::string& chmArgument, const ShortText& sevenZipDir) {
  LogLine(kParamFoundLine);
  LogLine(ShortText::Join({kWorkDirLine, platform::WorkDir()}));
  const std::string expandedPath = ExpandFullPath(chmArgument);
  LogLine(ShortText::Join({chmArgument, kExpandedArrow, expandedPath}));
  // The help file that the argument names as the system reaches it, which the text rules miss
  // where ".." follows a folder link.
  const std::string chmFullPath = SystemPath(chmArgument, expandedPath);
  LogLine(ShortText::Join({kGoToLine, chmFullPath, kGoToLineEnd}));
  // The 7-Zip that the locator found, from the folder it looked in: a relative "Path" must not
  // lead to a program of that name in the help file's folder, and runs nothing when that folder
  // cannot be named.
  const std::optional<std::string> sevenZipProgram = platform::AbsoluteName(
      std::string(ShortText::Join({sevenZipDir, kSevenZipProgramName}).View()));

  const std::string folder = FolderPart(chmFullPath, platform::NativePathStyle());
  const std::string systemFolder =
      platform::NativePathStyle() == platform::PathStyle::kWindows ? WithBackslashes(folder) : folder;
  if (platform::EnterWorkDir(systemFolder.c_str()) != platform::kSuccess) {
    // Written whole, unlike every other joined line: a folder name cut short would mislead.
    LogLine(std::string(kCannotChangeLine) + folder);
    // The start folder is no place for this help file's pair or map.
    ExitRun(kExtractionFailedStatus);
  }
  // Runs in one folder take turns from here to their end, so that one run's 7-Zip cannot put
  // its pair, or take it away, under another run's feet.
  platform::LockWorkDir();

  // Echoed in two pieces, each cut at 255 bytes on its own and with no blank between them,
  // although the command line itself has two blanks there.
  LogText(ShortText::Join({kCommandLineEcho, ProgramText(sevenZipDir)}));
  LogLine(ShortText::Cut(ParameterText(chmFullPath)));

  ClearEarlierPair();
  // A 7-Zip that failed, or was ended, may have left a pair cut short: only one that ended by
  // itself with 0 extracted the whole pair.
  const bool extracted =
      sevenZipProgram && platform::RunAndWait(SevenZipInvocation(*sevenZipProgram, chmFullPath));
  if (extracted && platform::FindLeftFile(kIvbFileName) &&
      platform::FindLeftFile(kStringsFileName)) {
    return;
  }
  LogLine(kNotFoundLine);
  platform::RemoveFile(kIvbFileName);
  platform::RemoveFile(kStringsFileName);
  ExitRun(kExtractionFailedStatus);
}
