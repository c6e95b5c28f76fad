// Full paths and their folders, in the Windows and the POSIX flavour. Both are plain text rules:
// nothing is looked up on disk, no case is folded and no link is followed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The working directories that a Windows full path depends on.
class DriveState {
 public:
  virtual ~DriveState() = default;
  virtual std::string WorkDir() = 0;
  // The current directory of the drive ("D:\data"); nothing when the drive cannot be entered.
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

// The native flavour, with the process's own working directories.
std::string ExpandFullPath(std::string_view name);
