#include "common/files.h"

#include "common/ascii_case.h"
#include "common/io_check.h"

HLPMAP_ROUTINE platform::KeptFiles KeepApart(const std::string& helpFile,
                                             const platform::KeptFiles& logTargets) {
  platform::KeptFiles kept = logTargets;
  platform::FileStatus help;
  CheckIo(platform::StatusOf(helpFile.c_str(), platform::Links::kFollowed, help));
  kept.helpFile = help.identity;
  // 7-Zip writes into both streams.
  if (kept.Logged(kept.helpFile)) CheckIo(platform::kErrorAccessDenied);
  for (const char* name : {kIvbFileName, kStringsFileName, kMapFileName, kRunFolderName}) {
    // A file system that compares names without regard to case may give each spelling an
    // identity of its own.
    if (SameButForCase(helpFile, name)) CheckIo(platform::kErrorAccessDenied);
    platform::FileStatus found;
    const platform::SystemError looked =
        platform::StatusOf(name, platform::Links::kFollowed, found);
    // No file of that name means none to lose. One that cannot be looked at might be the help file.
    if (looked == platform::kErrorFileNotFound) continue;
    CheckIo(looked);
    if (kept.Hold(found.identity)) CheckIo(platform::kErrorAccessDenied);
  }
  return kept;
}

HLPMAP_ROUTINE void RemovePair(const platform::KeptFiles& kept) {
  for (const char* name : {kIvbFileName, kStringsFileName}) {
    const platform::SystemError removal = platform::RemoveFile(name, kept);
    if (removal != platform::kErrorFileNotFound) CheckIo(removal);
  }
}
