// Expands any name in both path flavours and checks what must always hold: the result starts at
// a root and only grows by the working directory, its folder part is a prefix of it, and the two
// flavours agree wherever a name means the same in both.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "sevenzip/full_path.h"

namespace {

constexpr std::string_view kWindowsWorking = "C:\\work";
constexpr std::string_view kDriveD = "D:\\data";
constexpr std::string_view kPosixWorking = "/work";

// The own directory of the name's drive: C:\work for C, D:\data for D, and none for the others.
std::optional<std::string> DriveDirectory(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return std::nullopt;
  const char letter = static_cast<char>(name[0] & ~0x20);
  if (letter == 'C') return std::string(kWindowsWorking);
  if (letter == 'D') return std::string(kDriveD);
  return std::nullopt;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

bool IsDriveLetter(char byte) { return (byte >= 'A' && byte <= 'Z'); }

void CheckFolderPart(const std::string& path, platform::PathStyle style) {
  Require(path.starts_with(FolderPart(path, style)));
}

// A name means the same in both flavours when it holds no backslash, does not start with a
// drive or with two slashes.
bool MeansTheSameInBoth(std::string_view name) {
  return name.find('\\') == std::string_view::npos && !name.starts_with("//") &&
         !(name.size() >= 2 && name[1] == ':');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  std::string windows = ExpandWindowsFullPath(name, kWindowsWorking, DriveDirectory(name));
  std::string posix = ExpandPosixFullPath(name, kPosixWorking);

  std::size_t grows = kWindowsWorking.size() + 2;
  Require(windows.size() <= name.size() + grows);
  Require(windows.find('/') == std::string::npos);
  Require(windows.starts_with("\\\\") ||
          (windows.size() >= 3 && IsDriveLetter(windows[0]) && windows.substr(1, 2) == ":\\"));
  Require(posix.size() <= name.size() + kPosixWorking.size() + 2);
  Require(posix.starts_with('/'));
  CheckFolderPart(windows, platform::PathStyle::kWindows);
  CheckFolderPart(posix, platform::PathStyle::kPosix);

  if (MeansTheSameInBoth(name)) {
    std::string mapped = windows.substr(2);
    for (char& byte : mapped) {
      if (byte == '\\') byte = '/';
    }
    Require(mapped == posix);
  }
  return 0;
}
