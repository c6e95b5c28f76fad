#include "common/files.h"

#include <algorithm>
#include <vector>

#include "common/ascii_case.h"
#include "common/io_check.h"

HLPMAP_ROUTINE platform::KeptFiles KeepApart(const std::string& helpFile,
                                             const platform::KeptFiles& logTargets) {
  platform::KeptFiles kept = logTargets;
  CheckIo(platform::IdentityOf(helpFile.c_str(), kept.helpFile));
  std::vector<platform::FileIdentity> runFiles = {kept.helpFile};
  for (const char* name : {kIvbFileName, kStringsFileName, kMapFileName, kRunFolderName}) {
    // A file system that compares names without regard to case may give each spelling an
    // identity of its own.
    if (SameButForCase(helpFile, name)) CheckIo(platform::kErrorAccessDenied);
    platform::FileIdentity identity;
    const platform::SystemError looked = platform::IdentityOf(name, identity);
    // No file of that name means none to lose. One that cannot be looked at might be the help file.
    if (looked == platform::kErrorFileNotFound) continue;
    CheckIo(looked);
    if (identity == kept.helpFile) CheckIo(platform::kErrorAccessDenied);
    runFiles.push_back(identity);
  }
  // 7-Zip writes into both streams.
  if (std::ranges::any_of(runFiles, [&kept](const auto& file) { return kept.Logged(file); })) {
    CheckIo(platform::kErrorAccessDenied);
  }
  return kept;
}

HLPMAP_ROUTINE void RemovePair(const platform::KeptFiles& kept) {
  for (const char* name : {kIvbFileName, kStringsFileName}) {
    const platform::SystemError removal = platform::RemoveFile(name, kept);
    if (removal != platform::kErrorFileNotFound) CheckIo(removal);
  }
}
