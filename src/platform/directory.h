// The working directory, and paths as the system resolves them.
#pragma once

#include <optional>
#include <string>

#include "platform/system_error.h"

namespace platform {

// Windows paths have drive letters and "\" (or "/") separators. POSIX paths have "/" only.
enum class PathStyle { kWindows, kPosix };
constexpr PathStyle NativePathStyle() {
#if defined(_WIN32)
  return PathStyle::kWindows;
#else
  return PathStyle::kPosix;
#endif
}

// The working directory, as the system names it. Fails, with `folder` empty, where the system
// cannot name it. On POSIX that happens when the folder was deleted or unmounted. On Windows it
// fails too where the ANSI code page cannot spell the name (kErrorNoUnicodeTranslation).
SystemError WorkDir(std::string& folder);
// Windows only: the drive's own current directory ("D:\data"), learnt without entering it. None
// where that folder does not exist. The drive's root then stands for it. Fails where the ANSI code
// page cannot spell it.
SystemError DriveDirectory(char letter, std::optional<std::string>& folder);
// Makes the folder, as the run names it, the working directory. On failure it stays as it was.
SystemError EnterWorkDir(const std::string& folder);

// Holds the working directory for this run until the process ends. Another hlpmap that asks for
// the same folder waits here until then.
// - POSIX: a lock on the open folder. 7-Zip inherits it, and holds it while it outlives the run.
//   Where the file system has no locks, or the folder cannot be read, nothing is held.
// - Windows: a named mutex of the folder's final path, or nothing where that path cannot be had.
// Fails, and holds nothing, where the hold cannot be had for another reason.
SystemError LockWorkDir();

// The name as the system resolves it from the working directory now. The result still names the
// same file once the working directory changes. Fails where WorkDir fails and the name is relative.
SystemError AbsoluteName(const std::string& name, std::string& absolute);

// The path by which the system reaches the file `name`. That is `fullPath`, its full path by the
// text rules, unless that path is another file. Then it is the system's own path. On POSIX that
// happens with ".." after a folder link. On Windows it happens with trailing blanks and dots. Where
// the system cannot resolve the name, this fails and leaves `path` alone.
SystemError SystemPathOf(const std::string& name, const std::string& fullPath, std::string& path);

}  // namespace platform
