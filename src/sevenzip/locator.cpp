#include "sevenzip/locator.h"

#include "common/console_log.h"
#include "common/files.h"
#include "sevenzip/full_path.h"
#include "sevenzip/registry_reader.h"

namespace {

constexpr std::string_view kKeyText = "\\Software\\7-Zip";
const std::string kValueName = "Path";
// The log texts are the tool's fixed output, which users and scripts match byte for byte:
// their spellings stay as they are, odd ones included.
constexpr std::string_view kLocatedLine = "From registry: 7z.exe located in ";

struct Root {
  platform::RegistryRoot root;
  std::string_view findLine;
  std::string_view foundLine;
};

constexpr Root kRoots[] = {
    {platform::RegistryRoot::kLocalMachine, "find 7zip path in HKLM...",
     "found 7zip path in HKLM."},
    {platform::RegistryRoot::kCurrentUser, "find 7zip path in HKCU...", "found 7zip path in HKCU."},
};

}  // namespace

ShortText LocateSevenZip(platform::Registry& registry) {
  ShortText folder;
  {
    RegistryReader reader(registry);
    for (const Root& root : kRoots) {
      LogLine(root.findLine);
      reader.SelectRoot(root.root);
      if (reader.OpenForReading(kKeyText)) {
        folder = ShortText::Cut(reader.ReadText(kValueName));
        LogLine(root.foundLine);
      }
    }
    reader.CloseCurrent();
  }

  const std::string separator(1, Separator(platform::NativePathStyle()));
  if (!folder.View().ends_with(separator)) folder = ShortText::Join({folder, separator});

  if (FilePresent(ShortText::Join({folder, kSevenZipProgramName}))) {
    LogLine(ShortText::Join({kLocatedLine, folder, kSevenZipProgramName}));
  }
  return folder;
}
