// Full paths and their folders, in the Windows and the POSIX flavour. Both are plain text rules:
// nothing is looked up on disk, no case is folded and no link is followed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/directory.h"

// The working directories that a Windows full path depends on.
class DriveState {
 public:
  virtual ~DriveState() = default;
  virtual std::string WorkDir() = 0;
  // The current directory of the drive ("D:\data"); nothing where it has none, and its root
  // stands for it.
  virtual std::optional<std::string> DriveDirectory(char letter) = 0;
};

// The separator that ends a folder of the style: "\\" on Windows, "/" on POSIX.
constexpr char Separator(platform::PathStyle style) {
  return style == platform::PathStyle::kWindows ? '\\' : '/';
}

// The text with every "/" turned into "\\".
std::string WithBackslashes(std::string_view path);

std::string ExpandWindowsFullPath(std::string_view name, DriveState& drives);
std::string ExpandPosixFullPath(std::string_view name, std::string_view workDir);

// The folder part of a path: everything before its last separator, or up to and including it
// where it is the first byte, follows another separator, or is a drive's colon.
std::string FolderPart(std::string_view path, platform::PathStyle style);

// What a name's full path is made from, besides the name.
enum class Anchor {
  kNone,     // nothing: "/help/app.chm", "C:\help\app.chm", "\\server\share\app.chm"
  kWorkDir,  // the working directory: "app.chm", "\help\app.chm" (its drive)
  kDrive,    // the drive's own current directory: "D:", "d:app.chm"
};
Anchor AnchorOf(std::string_view name, platform::PathStyle style);

// The native flavour, with the working directory and, for a name whose anchor is its drive, that
// drive's own current directory as they were read (nothing: the drive's root stands for it).
std::string ExpandFullPath(std::string_view name, const std::string& workDir,
                           const std::optional<std::string>& driveDirectory);
