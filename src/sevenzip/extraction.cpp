#include "sevenzip/extraction.h"

#include <string>
#include <vector>

#include "common/console_log.h"
#include "common/files.h"
#include "common/io_check.h"
#include "common/log_texts.h"
#include "common/short_text.h"
#include "platform/call_stack.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "sevenzip/full_path.h"
#include "sevenzip/locator.h"
#include "sevenzip/run_folder.h"

namespace {

constexpr std::int32_t kExtractionFailedStatus = -2;

// 7-Zip's switches, and the forms of its command that give each. "e" extracts without folders.
// "-y" replaces files unasked. "-tchm" opens only a compiled help file, not another archive (a
// ZIP named .chm) that holds files of the pair's names. "-spd" keeps "*", "?" and "[" in a POSIX
// name from matching other help files. "-o" puts what 7-Zip writes into the run folder. The two
// "-x!" leave out the entries inside folders named like the pair ("#IVB/#STRINGS"), because "e"
// would write them in place of the pair itself.
struct Switch {
  std::string text;
  bool echoed, onCommandLine, inArgumentVector;  // the log's echo, Windows, POSIX
};
std::vector<Switch> Switches() {
  return {
      {"e", true, true, true},
      {"-y", true, true, true},
      {"-tchm", false, true, true},
      {"-spd", false, false, true},
      {std::string("-o") + kRunFolderName, false, true, true},
      {std::string("-x!") + kIvbFileName + '/', false, true, true},
      {std::string("-x!") + kStringsFileName + '/', false, true, true},
  };
}

// The form's words: `words` first, then its switches, the help file and the pair's names.
std::vector<std::string> Words(bool Switch::*form, std::vector<std::string> words,
                               std::string helpFile) {
  for (const Switch& option : Switches()) {
    if (option.*form) words.push_back(option.text);
  }
  words.insert(words.end(), {std::move(helpFile), kIvbFileName, kStringsFileName});
  return words;
}

// The words after the program as one text, with the help file in quotes.
std::string ParameterText(bool Switch::*form, std::string_view chmFullPath) {
  std::string text;
  // Not "\"" + std::string(...): GCC 12 at -O3 warns of an overlapping copy in that form.
  for (const std::string& word : Words(form, {}, std::string("\"").append(chmFullPath) + '"')) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// The argument's full path. A folder it needs that the system cannot name, or the ANSI code page
// cannot spell, ends the run with the system's error: no other folder, such as the root, stands in.
HLPMAP_ROUTINE std::string FullPath(const std::string& chmArgument, const std::string& startFolder,
                                    platform::SystemError startFolderError) {
  std::optional<std::string> driveDirectory;
  switch (AnchorOf(chmArgument, platform::NativePathStyle())) {
    case Anchor::kWorkDir: CheckIo(startFolderError); break;
    case Anchor::kDrive:
      // The call is there only on Windows, because only Windows names have drives.
      if constexpr (platform::NativePathStyle() == platform::PathStyle::kWindows) {
        CheckIo(platform::DriveDirectory(chmArgument.front(), driveDirectory));
      }
      break;
    case Anchor::kNone: break;
  }
  return ExpandFullPath(chmArgument, startFolder, driveDirectory);
}

// The help file's path as the system reaches it. One the system cannot resolve ends the run with
// its error, because the text's file may be another.
HLPMAP_ROUTINE std::string SystemPath(const std::string& chmArgument,
                                      const std::string& expandedPath) {
  std::string path;
  CheckIo(platform::SystemPathOf(chmArgument, expandedPath, path));
  return path;
}

// The pair that 7-Zip left, only where it ended by itself with 0, because one that failed or was
// ended may have left a pair cut short. 7-Zip writes into the run folder, which goes before this
// returns.
HLPMAP_ROUTINE std::optional<ExtractedPair> ExtractPair(const std::string& sevenZipProgram,
                                                        const std::string& chmFullPath,
                                                        const platform::KeptFiles& kept) {
  MakeRunFolder(kept);
  const bool extracted =
      platform::RunAndWait(SevenZipInvocation(sevenZipProgram, chmFullPath)) == platform::kSuccess;
  ExtractedPair pair{{}, {}, kept};
  if (TakePair(extracted, kept) &&
      platform::FindLeftFile(kIvbFileName, pair.ivb) == platform::kSuccess &&
      platform::FindLeftFile(kStringsFileName, pair.strings) == platform::kSuccess) {
    return pair;
  }
  return std::nullopt;
}

}  // namespace

platform::ProcessInvocation SevenZipInvocation(const std::string& sevenZipProgram,
                                               std::string_view chmFullPath) {
  return {"\"" + sevenZipProgram + "\"  " + ParameterText(&Switch::onCommandLine, chmFullPath),
          Words(&Switch::inArgumentVector, {sevenZipProgram}, std::string(chmFullPath))};
}

ExtractedPair RunExtraction(const std::string& chmArgument, const std::string& sevenZipDir,
                            const platform::KeptFiles& logTargets) {
  LogLine(kParamFoundLine);
  std::string startFolder;
  const platform::SystemError startFolderError = platform::WorkDir(startFolder);
  LogLine(ShortText::Join({kWorkDirLine, startFolder}));
  const std::string expandedPath = FullPath(chmArgument, startFolder, startFolderError);
  LogLine(ShortText::Join({chmArgument, kExpandedArrow, expandedPath}));
  const std::string chmFullPath = SystemPath(chmArgument, expandedPath);
  LogLine(ShortText::Join({kGoToLine, chmFullPath, kGoToLineEnd}));
  // Anchored in the start folder, because a relative "Path" must not lead to a program of that
  // name in the help file's folder. Nothing runs where the start folder cannot be named.
  std::string sevenZipProgram;
  const platform::SystemError programError =
      platform::AbsoluteName(sevenZipDir + std::string(kSevenZipProgramName), sevenZipProgram);

  const std::string folder = FolderPart(chmFullPath, platform::NativePathStyle());
  if (platform::EnterWorkDir(folder) != platform::kSuccess) {
    // Written whole, unlike every other joined line, because a folder name cut short would mislead.
    LogLine(std::string(kCannotChangeLine) + folder);
    // The start folder is no place for this help file's pair or map.
    platform::EndProcess(kExtractionFailedStatus);
  }
  // Runs in one folder take turns from here to their end, so that one run's 7-Zip cannot put its
  // pair, or take it away, under another run's feet.
  CheckIo(platform::LockWorkDir());

  // Echoed in two pieces, each cut at 255 bytes on its own and with no blank between them,
  // although the command line itself has two blanks there.
  LogText(ShortText::Join({kCommandLineEcho, "\"", sevenZipDir, kSevenZipProgramName, "\""}));
  LogLine(ShortText::Cut(ParameterText(&Switch::echoed, chmFullPath)));

  // The help file is looked at by its name in its folder, which the run now holds.
  const std::string helpFile =
      chmFullPath.substr(chmFullPath.rfind(Separator(platform::NativePathStyle())) + 1);
  const platform::KeptFiles kept = KeepApart(helpFile, logTargets);
  // From here a cancel waits until what the run made is gone.
  CheckIo(platform::HoldCancels());
  // Only this run's extraction is converted: an earlier pair goes first, or ends the run.
  RemovePair(kept);
  ClearRunFolder(kept);
  std::optional<ExtractedPair> pair;
  if (programError == platform::kSuccess) {
    pair = ExtractPair(sevenZipProgram, chmFullPath, kept);
  }
  const bool cancelled = platform::CancelCame();
  if (!pair || cancelled) {
    // Nothing of the run stays: what cannot go ends the run with the fatal report instead.
    RemovePair(kept);
    if (cancelled) platform::EndCancelled();
  }
  CheckIo(platform::ReleaseCancels());
  if (pair) return std::move(*pair);
  LogLine(kNotFoundLine);
  platform::EndProcess(kExtractionFailedStatus);
}
