#include "sevenzip/full_path.h"

#include <algorithm>

namespace {

constexpr auto npos = std::string::npos;

bool IsLetter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

char Upper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Removes "." and ".." segments from what follows the root prefix; ".." never climbs above it.
std::string CleanRest(std::string rest, char separator) {
  const std::string s(1, separator);
  for (std::size_t at; (at = rest.find(s + "." + s)) != npos;) rest.replace(at, 3, s);
  // Each "\..\" goes together with the segment before it.
  for (std::size_t at; (at = rest.find(s + ".." + s)) != npos;) {
    std::size_t previous = at == 0 ? npos : rest.rfind(separator, at - 1);
    std::size_t start = previous == npos ? 0 : previous + 1;
    rest.erase(start, at + 4 - start);
  }
  // A final "\.." that is the first one goes with the segment before it, keeping the separator.
  if (std::size_t at = rest.find(s + ".."); at != npos && at + 3 == rest.size()) {
    std::size_t previous = at == 0 ? npos : rest.rfind(separator, at - 1);
    rest.erase(previous == npos ? 0 : previous + 1);
  }
  if (rest == ".") {
    rest.clear();
  } else if (rest.ends_with(s + ".")) {
    rest.erase(rest.size() - 2);
  }
  while (rest.starts_with("." + s)) rest.erase(0, 2);
  while (rest.starts_with(".." + s)) rest.erase(0, 3);
  if (rest == "." || rest == "..") rest.clear();
  return rest;
}

// Joins the root prefix and the cleaned rest, and drops a final separator that the name did
// not have.
std::string Assemble(const std::string& prefix, const std::string& rest, std::string_view name,
                     char separator, bool keepsBareSeparator) {
  std::string result = prefix + rest;
  if (rest.empty() && !prefix.ends_with(separator)) result += separator;
  bool dropsSeparator = result.size() > prefix.size() || !keepsBareSeparator;
  if (result.ends_with(separator) && dropsSeparator && !name.empty() &&
      !name.ends_with(separator)) {
    result.pop_back();
  }
  return result;
}

class SystemDrives : public DriveState {
 public:
  std::string WorkingDirectory() override { return platform::CurrentDirectory(); }

  // Entering "X:" takes the process to that drive's own current directory.
  std::optional<std::string> DriveDirectory(char letter) override {
    std::string saved = platform::CurrentDirectory();
    const char drive[] = {letter, ':', '\0'};
    if (platform::EnterDirectory(drive) != platform::kSuccess) return std::nullopt;
    std::string directory = platform::CurrentDirectory();
    platform::EnterDirectory(saved.c_str());
    return directory;
  }
};

}  // namespace

std::string WithBackslashes(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

std::string ExpandWindowsFullPath(std::string_view original, DriveState& drives) {
  std::string name = WithBackslashes(original);
  const std::string slashed = name;

  std::size_t prefixLength = 3;
  bool networkShare = false;
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') {
    const char letter = Upper(name[0]);
    name[0] = letter;
    std::string drive = drives.DriveDirectory(letter).value_or(std::string{letter} + ":\\");
    if (name.size() == 2) {
      name = drive;
    } else if (name[2] != '\\') {
      std::string rest = name.substr(2);
      if (!drive.empty() && Upper(drive[0]) == letter) {
        if (drive.ends_with('\\')) drive.pop_back();
        name = drive + "\\" + rest;
      } else {
        name = std::string{letter} + ":\\" + rest;
      }
    }
  } else if (name.starts_with("\\\\")) {
    std::size_t serverEnd = name.find('\\', 2);
    if (name.size() == 2) {
      prefixLength = 2;
    } else if (serverEnd == npos) {
      name += '\\';
      prefixLength = name.size();
    } else if (serverEnd + 1 == name.size() || name[serverEnd + 1] == '\\') {
      prefixLength = serverEnd + 1;
    } else {
      std::size_t shareEnd = name.find('\\', serverEnd + 1);
      prefixLength = shareEnd == npos ? name.size() : shareEnd + 1;
      networkShare = true;
    }
  } else if (name.starts_with('\\')) {
    name = drives.WorkingDirectory().substr(0, 1) + ":" + name;
  } else {
    std::string working = drives.WorkingDirectory();
    if (working.size() == 3) {
      name = working + name;
    } else {
      name = working + "\\" + name;
    }
  }

  prefixLength = std::min(prefixLength, name.size());
  std::string prefix = name.substr(0, prefixLength);
  constexpr char kSeparator = Separator(platform::PathStyle::kWindows);
  std::string rest = CleanRest(name.substr(prefixLength), kSeparator);
  return Assemble(prefix, rest, slashed, kSeparator, !networkShare);
}

std::string ExpandPosixFullPath(std::string_view original, std::string_view workingDirectory) {
  constexpr char kSeparator = Separator(platform::PathStyle::kPosix);
  std::string name(original);
  if (!name.starts_with(kSeparator)) {
    std::string working(workingDirectory);
    if (!working.ends_with(kSeparator)) working += kSeparator;
    name = working + name;
  }
  return Assemble(std::string(1, kSeparator), CleanRest(name.substr(1), kSeparator), original,
                  kSeparator, true);
}

std::string FolderPart(std::string_view path, platform::PathStyle style) {
  const std::string_view separators = style == platform::PathStyle::kWindows ? "\\/:" : "/";
  std::size_t at = path.find_last_of(separators);
  if (at == npos) return {};
  bool beforeIt = path[at] != ':' && at > 0 && separators.find(path[at - 1]) == npos;
  return std::string(path.substr(0, beforeIt ? at : at + 1));
}

std::string ExpandFullPath(std::string_view name) {
  if (platform::NativePathStyle() == platform::PathStyle::kWindows) {
    SystemDrives drives;
    return ExpandWindowsFullPath(name, drives);
  }
  return ExpandPosixFullPath(name, platform::CurrentDirectory());
}
