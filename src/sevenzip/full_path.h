// Full paths and their folders, in the Windows and the POSIX flavour. Both are plain text rules:
// nothing is looked up on disk and no link is followed. Only a Windows drive letter changes case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/directory.h"

// The separator that ends a folder of the style: "\\" on Windows, "/" on POSIX.
constexpr char Separator(platform::PathStyle style) {
  return style == platform::PathStyle::kWindows ? '\\' : '/';
}

// The text with every "/" turned into "\\".
std::string WithBackslashes(std::string_view path);

// The full path of a name in each flavour, from the working directory. A Windows name with a drive
// ("d:app.chm") takes that drive's own current directory ("D:\data"), or else its root.
std::string ExpandWindowsFullPath(std::string_view name, std::string_view workDir,
                                  const std::optional<std::string>& driveDirectory);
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

// The native flavour.
std::string ExpandFullPath(std::string_view name, std::string_view workDir,
                           const std::optional<std::string>& driveDirectory);
