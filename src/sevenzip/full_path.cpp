#include "sevenzip/full_path.h"

#include <algorithm>

#include "common/ascii_case.h"

namespace {

constexpr auto npos = std::string::npos;
constexpr char kWindowsSeparator = Separator(platform::PathStyle::kWindows);
constexpr char kPosixSeparator = Separator(platform::PathStyle::kPosix);
// The root of a drive: its letter, a colon and a separator. A name's drive is the first two.
constexpr std::string_view kDriveRoot = "C:\\";
constexpr std::size_t kDriveLength = kDriveRoot.size() - 1;
// The one root of a POSIX path.
constexpr std::string_view kPosixRoot = "/";
// What a network name starts with.
constexpr std::string_view kNetworkPrefix = "\\\\";

// ---- Cleaning what follows the root, one rule at a time, in this order. The examples have "\"
// where the POSIX flavour has "/". ----

// Where the segment that ends at `end` begins: after the separator before it, or at the start.
std::size_t SegmentStart(const std::string& rest, std::size_t end, char separator) {
  std::size_t previous = end == 0 ? npos : rest.rfind(separator, end - 1);
  return previous == npos ? 0 : previous + 1;
}

// Each "\.\" becomes one separator: a\.\.\b -> a\b.
void DropDotSegments(std::string& rest, char separator) {
  const std::string dot = {separator, '.', separator};
  for (std::size_t at; (at = rest.find(dot)) != npos;) {
    rest.replace(at, dot.size(), 1, separator);
  }
}

// Each "\..\" goes together with the segment before it: a\b\..\c -> a\c, x\..\..\c -> ..\c.
void DropParentSegments(std::string& rest, char separator) {
  const std::string parent = {separator, '.', '.', separator};
  for (std::size_t at; (at = rest.find(parent)) != npos;) {
    const std::size_t start = SegmentStart(rest, at, separator);
    rest.erase(start, at + parent.size() - start);
  }
}

// A final "\.." goes with the segment before it, and the separator before that stays:
// a\b\.. -> a\. Only where it is the first "\.." of the rest: a\..b\.. stays as it is.
void DropFinalParent(std::string& rest, char separator) {
  const std::string parent = {separator, '.', '.'};
  const std::size_t at = rest.find(parent);
  if (at != npos && at + parent.size() == rest.size()) {
    rest.erase(SegmentStart(rest, at, separator));
  }
}

// A final "\." goes, and so does a rest that is only ".": dir\. -> dir, . -> nothing.
void DropFinalDot(std::string& rest, char separator) {
  const std::string dot = {separator, '.'};
  if (rest == ".") {
    rest.clear();
  } else if (rest.ends_with(dot)) {
    rest.erase(rest.size() - dot.size());
  }
}

// Leading ".\" go, then leading "..\", which cannot climb above the root: .\..\x -> x.
void DropLeadingDots(std::string& rest, char separator) {
  const std::string dot = {'.', separator};
  const std::string parent = {'.', '.', separator};
  while (rest.starts_with(dot)) rest.erase(0, dot.size());
  while (rest.starts_with(parent)) rest.erase(0, parent.size());
}

// A rest that is only "." or ".." goes: .. -> nothing.
void DropLoneDots(std::string& rest) {
  if (rest == "." || rest == "..") rest.clear();
}

std::string CleanRest(std::string rest, char separator) {
  DropDotSegments(rest, separator);
  DropParentSegments(rest, separator);
  DropFinalParent(rest, separator);
  DropFinalDot(rest, separator);
  DropLeadingDots(rest, separator);
  DropLoneDots(rest);
  return rest;
}

// ---- The root forms of a Windows name. Each gives the name with its root made full; the
// examples have C:\work as the working directory and D:\data as drive D's. ----

// A name with its root made full: the first `rootLength` bytes of `path` are the root, which
// cleaning leaves alone.
struct RootedName {
  std::string path;
  std::size_t rootLength;
  // Whether a result that is the root alone keeps the root's final separator where the name had
  // none; a network share's root does not.
  bool keepsBareSeparator = true;
};

bool IsDriveName(const std::string& name) {
  return name.size() >= kDriveLength && IsAsciiLetter(name[0]) && name[1] == ':';
}

// A name that starts with a drive letter. The drive's own directory stands for "D:", or the
// drive's root where it has none. A name that goes on without a separator goes below it:
// d: -> D:\data, d:app.chm -> D:\data\app.chm, e:app.chm -> E:\app.chm, c:\help -> C:\help.
RootedName FromDrive(std::string name, const std::optional<std::string>& driveDirectory) {
  const char letter = AsciiUpper(name[0]);
  name[0] = letter;
  std::string driveRoot(kDriveRoot);
  driveRoot[0] = letter;
  std::string drive = driveDirectory.value_or(driveRoot);
  if (name.size() == kDriveLength) return {drive, kDriveRoot.size()};
  if (name[kDriveLength] == kWindowsSeparator) return {name, kDriveRoot.size()};
  const std::string rest = name.substr(kDriveLength);
  // A drive directory on another drive's letter is not used.
  if (drive.empty() || AsciiUpper(drive[0]) != letter) return {driveRoot + rest, kDriveRoot.size()};
  if (drive.ends_with(kWindowsSeparator)) drive.pop_back();
  return {drive + kWindowsSeparator + rest, kDriveRoot.size()};
}

// A network name: the root is "\\server\share\", or as much of it as the name has:
// \\server -> \\server\, \\server\\x -> root \\server\, \\ -> root \\.
RootedName FromNetworkName(std::string name) {
  if (name.size() == kNetworkPrefix.size()) return {name, name.size()};
  const std::size_t serverEnd = name.find(kWindowsSeparator, kNetworkPrefix.size());
  if (serverEnd == npos) {
    name += kWindowsSeparator;
    const std::size_t rootLength = name.size();
    return {std::move(name), rootLength};
  }
  if (serverEnd + 1 == name.size() || name[serverEnd + 1] == kWindowsSeparator) {
    return {name, serverEnd + 1};
  }
  const std::size_t shareEnd = name.find(kWindowsSeparator, serverEnd + 1);
  const std::size_t rootLength = shareEnd == npos ? name.size() : shareEnd + 1;
  return {name, rootLength, false};
}

// A name that starts with one separator is on the working directory's drive: \help -> C:\help.
RootedName FromRooted(const std::string& name, std::string_view workDir) {
  return {std::string(workDir.substr(0, 1)) + ":" + name, kDriveRoot.size()};
}

// Any other name is below the working directory: help\app.chm -> C:\work\help\app.chm. A
// drive's root already ends in its separator: with C:\ as the working directory, app.chm ->
// C:\app.chm.
RootedName FromRelative(const std::string& name, std::string_view workDir) {
  const std::string working(workDir);
  if (working.size() == kDriveRoot.size()) return {working + name, kDriveRoot.size()};
  return {working + kWindowsSeparator + name, kDriveRoot.size()};
}

RootedName WithFullRoot(const std::string& name, std::string_view workDir,
                        const std::optional<std::string>& driveDirectory) {
  if (IsDriveName(name)) return FromDrive(name, driveDirectory);
  if (name.starts_with(kNetworkPrefix)) return FromNetworkName(name);
  if (name.starts_with(kWindowsSeparator)) return FromRooted(name, workDir);
  return FromRelative(name, workDir);
}

// The tail that every root form and both flavours share: the root stays as it is, the rest is
// cleaned, and the two are joined. A final separator that the name did not have goes, unless
// the result is a root that keeps it.
std::string Finish(const RootedName& rooted, std::string_view name, char separator) {
  const std::size_t rootLength = std::min(rooted.rootLength, rooted.path.size());
  const std::string root = rooted.path.substr(0, rootLength);
  const std::string rest = CleanRest(rooted.path.substr(rootLength), separator);
  std::string result = root + rest;
  if (rest.empty() && !root.ends_with(separator)) result += separator;
  bool dropsSeparator = result.size() > root.size() || !rooted.keepsBareSeparator;
  if (result.ends_with(separator) && dropsSeparator && !name.empty() &&
      !name.ends_with(separator)) {
    result.pop_back();
  }
  return result;
}

}  // namespace

std::string WithBackslashes(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

std::string ExpandWindowsFullPath(std::string_view original, std::string_view workDir,
                                  const std::optional<std::string>& driveDirectory) {
  const std::string backslashed = WithBackslashes(original);
  return Finish(WithFullRoot(backslashed, workDir, driveDirectory), backslashed, kWindowsSeparator);
}

std::string ExpandPosixFullPath(std::string_view original, std::string_view workDir) {
  std::string name(original);
  if (!name.starts_with(kPosixSeparator)) {
    std::string working(workDir);
    if (!working.ends_with(kPosixSeparator)) working += kPosixSeparator;
    name = working + name;
  }
  return Finish({name, kPosixRoot.size()}, original, kPosixSeparator);
}

std::string FolderPart(std::string_view path, platform::PathStyle style) {
  const std::string_view separators = style == platform::PathStyle::kWindows ? "\\/:" : "/";
  std::size_t at = path.find_last_of(separators);
  if (at == npos) return {};
  bool beforeIt = path[at] != ':' && at > 0 && separators.find(path[at - 1]) == npos;
  return std::string(path.substr(0, beforeIt ? at : at + 1));
}

Anchor AnchorOf(std::string_view name, platform::PathStyle style) {
  if (style == platform::PathStyle::kPosix) {
    return name.starts_with(kPosixSeparator) ? Anchor::kNone : Anchor::kWorkDir;
  }
  const std::string backslashed = WithBackslashes(name);
  if (IsDriveName(backslashed)) {
    const bool full =
        backslashed.size() > kDriveLength && backslashed[kDriveLength] == kWindowsSeparator;
    return full ? Anchor::kNone : Anchor::kDrive;
  }
  return backslashed.starts_with(kNetworkPrefix) ? Anchor::kNone : Anchor::kWorkDir;
}

std::string ExpandFullPath(std::string_view name, std::string_view workDir,
                           const std::optional<std::string>& driveDirectory) {
  if (platform::NativePathStyle() == platform::PathStyle::kWindows) {
    return ExpandWindowsFullPath(name, workDir, driveDirectory);
  }
  return ExpandPosixFullPath(name, workDir);
}
