#include "sevenzip/locator.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/console_log.h"
#include "common/errors.h"
#include "common/log_texts.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "sevenzip/full_path.h"

namespace {

constexpr const char* kKeyName = "Software\\7-Zip";
constexpr const char* kValueName = "Path";
// The messages of the registry errors (ERegistryException). Each names the value, kValueName.
constexpr std::string_view kInvalidTypeMessage = "Invalid registry data type: \"Path\"";
constexpr std::string_view kNoDataMessage = "Failed to get data for value \"Path\"";

struct Root {
  platform::RegistryRoot root;
  std::string_view findLine;
  std::string_view foundLine;
};

constexpr Root kRoots[] = {
    {platform::RegistryRoot::kLocalMachine, kFindInLocalMachineLine, kFoundInLocalMachineLine},
    {platform::RegistryRoot::kCurrentUser, kFindInCurrentUserLine, kFoundInCurrentUserLine},
};

std::shared_ptr<const Exception> RegistryError(std::string_view message) {
  return std::make_shared<const Exception>("ERegistryException", std::string(message));
}

// What one root's key gives: whether it is there, and its "Path" where that value is text.
struct RootPath {
  bool keyFound = false;
  std::optional<std::string> text;
};

bool IsText(std::uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

// Reads "Path" under the root's key. Its text is the value's bytes without the last byte. In a
// well-stored string that byte ends the string, but it is dropped in any case. An empty text value
// gives "". A value that is absent gives no text. Nor does an empty value of another type. This is
// a routine of its own because the fatal report names it as the place of the raise.
HLPMAP_ROUTINE RootPath ReadPath(platform::Registry& registry, platform::RegistryRoot root) {
  platform::RegistryLookup found;
  const platform::SystemError error = registry.Lookup(root, kKeyName, kValueName, found);
  if (!found.keyFound) return {};
  const platform::RegistryValue& value = found.value;
  if (value.data.empty() && error == platform::kSuccess) {
    return {true, IsText(value.type) ? std::optional<std::string>("") : std::nullopt};
  }
  if (!IsText(value.type)) Raise(RegistryError(kInvalidTypeMessage));
  if (error != platform::kSuccess) Raise(RegistryError(kNoDataMessage));
  return {true, value.data.substr(0, value.data.size() - 1)};
}

}  // namespace

std::string LocateSevenZip(platform::Registry& registry) {
  std::string folder;
  for (const Root& root : kRoots) {
    LogLine(root.findLine);
    RootPath path = ReadPath(registry, root.root);
    if (!path.keyFound) continue;
    // A key without a text "Path" leaves the folder as it was, because 7-Zip keeps each user's
    // settings in a key of that name, but its installer writes "Path" only for the installing user.
    if (path.text) folder = std::move(*path.text);
    LogLine(root.foundLine);
  }

  const char separator = Separator(platform::NativePathStyle());
  if (!folder.ends_with(separator)) folder += separator;

  // The path is kept whole, because one cut short could name another program.
  const std::string program = folder + std::string(kSevenZipProgramName);
  // The program is logged only where it is there and is not a folder. A name that cannot be looked
  // at counts as absent.
  platform::FileKind kind = platform::FileKind::kNone;
  if (platform::FindFile(program.c_str(), platform::Links::kFollowed, kind) == platform::kSuccess &&
      kind != platform::FileKind::kFolder) {
    LogLine(ShortText::Join({kLocatedLine, program}));
  }
  return folder;
}
