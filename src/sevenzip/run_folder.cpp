#include "sevenzip/run_folder.h"

#include "common/files.h"
#include "common/io_check.h"
#include "platform/call_stack.h"
#include "platform/directory.h"
#include "sevenzip/full_path.h"

std::string InRunFolder(const char* name) {
  return std::string(kRunFolderName) + Separator(platform::NativePathStyle()) + name;
}

// A link is not followed, because what it leads to is not the run's.
HLPMAP_ROUTINE void ClearRunFolder(const platform::KeptFiles& kept) {
  platform::FileKind folder = platform::FileKind::kNone;
  const platform::SystemError looked =
      platform::FindFile(kRunFolderName, platform::Links::kNotFollowed, folder);
  if (looked == platform::kErrorFileNotFound) return;
  CheckIo(looked);
  platform::FileKind mark = platform::FileKind::kNone;
  if (folder != platform::FileKind::kFolder ||
      platform::FindFile(InRunFolder(kRunMarkName).c_str(), platform::Links::kNotFollowed, mark) !=
          platform::kSuccess ||
      mark != platform::FileKind::kRegular) {
    CheckIo(platform::kErrorAccessDenied);
  }
  CheckIo(platform::RemoveTree(kRunFolderName, kRunMarkName, kept));
}

namespace {

// Makes the mark, an empty file.
platform::SystemError MakeMark(const platform::KeptFiles& kept) {
  platform::File mark;
  const platform::SystemError made = mark.CreateAlways(InRunFolder(kRunMarkName).c_str(), kept);
  // Nothing was written, so the close loses nothing.
  if (made == platform::kSuccess) static_cast<void>(mark.Close());
  return made;
}

// Removes the run folder. One that cannot go whole gets its mark again, so that the next run
// still knows it as a run's.
platform::SystemError RemoveRunFolder(const platform::KeptFiles& kept) {
  const platform::SystemError removed = platform::RemoveTree(kRunFolderName, kRunMarkName, kept);
  if (removed != platform::kSuccess) {
    // The removal's error is the one reported. A mark that cannot be made again leaves a
    // folder that the user removes.
    static_cast<void>(MakeMark(kept));
  }
  return removed;
}

}  // namespace

HLPMAP_ROUTINE void MakeRunFolder(const platform::KeptFiles& kept) {
  CheckIo(platform::MakeFolder(kRunFolderName));
  const platform::SystemError made = MakeMark(kept);
  if (made != platform::kSuccess) {
    // The error that stopped the making is the one reported.
    static_cast<void>(RemoveRunFolder(kept));
    CheckIo(made);
  }
}

HLPMAP_ROUTINE bool TakePair(bool extracted, const platform::KeptFiles& kept) {
  bool moved = extracted;
  platform::SystemError error = platform::kSuccess;
  for (const char* name : {kIvbFileName, kStringsFileName}) {
    const std::string left = InRunFolder(name);
    platform::FileKind kind = platform::FileKind::kNone;
    // A folder of the name is no file, so it stays to go with the run folder.
    moved = moved &&
            platform::FindFile(left.c_str(), platform::Links::kNotFollowed, kind) ==
                platform::kSuccess &&
            kind != platform::FileKind::kFolder;
    if (moved) error = platform::RenameFile(left.c_str(), name);
    moved = moved && error == platform::kSuccess;
  }
  const platform::SystemError removed = RemoveRunFolder(kept);
  // A run that ends here leaves no pair, whole or half.
  if (error != platform::kSuccess || removed != platform::kSuccess) RemovePair(kept);
  CheckIo(error);
  CheckIo(removed);
  return moved;
}
