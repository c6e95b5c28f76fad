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

// Sets `folder` to the working directory, as the system names it. Fails, and leaves `folder`
// empty, where the system cannot name it: on POSIX a folder that was deleted or unmounted. On
// Windows it also fails where the ANSI code page cannot spell its name
// (kErrorNoUnicodeTranslation).
SystemError WorkDir(std::string& folder);
// Windows only, as only Windows names have drives. Sets `folder` to the drive's own current
// directory ("D:\data"), learnt without entering it. It is nothing where the drive has no such
// folder that exists: the drive's root then stands for it. Fails where the ANSI code page cannot
// spell it.
SystemError DriveDirectory(char letter, std::optional<std::string>& folder);
// Makes the folder, as the run names it, the working directory. On failure it stays as it was.
SystemError EnterWorkDir(const std::string& folder);

// Holds the working directory for this run until the process ends. Another hlpmap that asks for
// the same folder waits here until then. What holds it differs:
// - POSIX: a lock on the open folder, which 7-Zip inherits. A 7-Zip that outlives the run still
//   holds the folder. Where the file system has no locks, or the folder cannot be read, nothing
//   is held and the run goes on.
// - Windows: a named mutex of the folder's final path, which this process alone holds. 7-Zip
//   ends with the run (RunAndWait). Where the path cannot be had, nothing is held.
// Fails, and holds nothing, where the hold cannot be had for another reason.
SystemError LockWorkDir();

// Sets `absolute` to the name as the system resolves it from the working directory now. It still
// names the same file after the working directory changes. Fails where a relative name cannot be
// anchored: the working directory cannot be named, or spelled (WorkDir).
SystemError AbsoluteName(const std::string& name, std::string& absolute);

// Sets `path` to the path by which the system reaches the file `name`. That is `fullPath`, the
// name's full path by the text rules, unless that is another file (on POSIX, a folder link
// followed by ".."). Then it is the system's resolution of the name's folder, joined with the
// name's last segment. Where the system cannot resolve it, this returns its error and leaves
// `path` alone: the text's file may be another.
SystemError SystemPathOf(const std::string& name, const std::string& fullPath, std::string& path);

}  // namespace platform
