#include "sevenzip/locator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "common/errors.h"
#include "console_capture.h"
#include "platform/directory.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using Root = platform::RegistryRoot;
using Value = platform::RegistryValue;

// A registry with at most the "Software\7-Zip" key under each root; it records the roots looked
// up, in order.
class FakeRegistry : public platform::Registry {
 public:
  std::map<Root, std::map<std::string, Value>> keys;
  // What reading the bytes of a value that has some gives.
  platform::SystemError dataError = platform::kSuccess;
  std::vector<Root> lookedUp;

  platform::SystemError Lookup(Root root, const char* key, const char* valueName,
                               platform::RegistryLookup& found) override {
    EXPECT_STREQ(key, "Software\\7-Zip");
    lookedUp.push_back(root);
    found = {};
    if (!keys.contains(root)) return platform::kSuccess;
    found.keyFound = true;
    const auto& values = keys.at(root);
    auto value = values.find(valueName);
    if (value == values.end()) return platform::kSuccess;
    found.value = value->second;
    if (found.value.data.empty() || dataError == platform::kSuccess) return platform::kSuccess;
    found.value.data.clear();
    return dataError;
  }
};

Value Text(const std::string& text) { return {platform::kRegSz, text + '\0'}; }

const std::string kFindLm = "find 7zip path in HKLM...\r\n";
const std::string kFoundLm = "found 7zip path in HKLM.\r\n";
const std::string kFindCu = "find 7zip path in HKCU...\r\n";
const std::string kFoundCu = "found 7zip path in HKCU.\r\n";

// A path written with "/", as the system writes it: with "\" on Windows.
std::string Native(std::string path) {
  if (platform::NativePathStyle() == platform::PathStyle::kWindows) {
    std::replace(path.begin(), path.end(), '/', '\\');
  }
  return path;
}

struct Located {
  std::string log;
  std::string folder;
};

Located Locate(FakeRegistry& registry) {
  CaptureConsole();
  std::string folder = LocateSevenZip(registry);
  return {CapturedConsole(), folder};
}

}  // namespace

TEST(LocateSevenZip, LooksUnderBothRootsAndTheCurrentUserDecides) {
  struct Case {
    const char* what;
    std::map<Root, std::map<std::string, Value>> keys;
    std::string log;
    std::string folder;
  };
  const Case cases[] = {
      {"no key", {}, kFindLm + kFindCu, Native("/")},
      {"machine only",
       {{Root::kLocalMachine, {{"Path", Text(Native("/opt/lm"))}}}},
       kFindLm + kFoundLm + kFindCu,
       Native("/opt/lm/")},
      {"user only",
       {{Root::kCurrentUser, {{"Path", Text(Native("/opt/cu"))}}}},
       kFindLm + kFindCu + kFoundCu,
       Native("/opt/cu/")},
      {"both",
       {{Root::kLocalMachine, {{"Path", Text(Native("/opt/lm"))}}},
        {Root::kCurrentUser, {{"Path", Text(Native("/opt/cu"))}}}},
       kFindLm + kFoundLm + kFindCu + kFoundCu,
       Native("/opt/cu/")},
      // 7-Zip's programs keep each user's settings in that key; only its installer writes Path.
      {"a user key without Path keeps the machine path",
       {{Root::kLocalMachine, {{"Path", Text(Native("/opt/lm"))}}},
        {Root::kCurrentUser, {{"Lang", Text("-")}}}},
       kFindLm + kFoundLm + kFindCu + kFoundCu,
       Native("/opt/lm/")},
      {"a user Path of no data and a type not text keeps the machine path",
       {{Root::kLocalMachine, {{"Path", Text(Native("/opt/lm"))}}},
        {Root::kCurrentUser, {{"Path", {platform::kRegDword, ""}}}}},
       kFindLm + kFoundLm + kFindCu + kFoundCu,
       Native("/opt/lm/")},
      {"an empty user text decides",
       {{Root::kLocalMachine, {{"Path", Text(Native("/opt/lm"))}}},
        {Root::kCurrentUser, {{"Path", Text("")}}}},
       kFindLm + kFoundLm + kFindCu + kFoundCu,
       Native("/")},
      {"a user text of no bytes decides",
       {{Root::kLocalMachine, {{"Path", Text(Native("/opt/lm"))}}},
        {Root::kCurrentUser, {{"Path", {platform::kRegExpandSz, ""}}}}},
       kFindLm + kFoundLm + kFindCu + kFoundCu,
       Native("/")},
      {"a key without Path",
       {{Root::kLocalMachine, {}}},
       kFindLm + kFoundLm + kFindCu,
       Native("/")},
      {"a trailing separator stays single",
       {{Root::kLocalMachine, {{"Path", Text(Native("/opt/lm/"))}}}},
       kFindLm + kFoundLm + kFindCu,
       Native("/opt/lm/")},
      {"no data, whatever the type",
       {{Root::kLocalMachine, {{"Path", {4, ""}}}}},
       kFindLm + kFoundLm + kFindCu,
       Native("/")},
      {"only the NUL",
       {{Root::kLocalMachine, {{"Path", Text("")}}}},
       kFindLm + kFoundLm + kFindCu,
       Native("/")},
      {"without its NUL the last byte goes",
       {{Root::kLocalMachine, {{"Path", {platform::kRegSz, Native("/opt/lmX")}}}}},
       kFindLm + kFoundLm + kFindCu,
       Native("/opt/lm/")},
      {"a NUL inside stays",
       {{Root::kLocalMachine, {{"Path", {platform::kRegSz, Native(std::string("/a\0b\0", 5))}}}}},
       kFindLm + kFoundLm + kFindCu,
       Native(std::string("/a\0b/", 5))},
      {"an expandable text is used literally",
       {{Root::kLocalMachine,
         {{"Path", {platform::kRegExpandSz, Native(std::string("%PF%/7-Zip\0", 11))}}}}},
       kFindLm + kFoundLm + kFindCu,
       Native("%PF%/7-Zip/")},
  };
  for (const auto& test : cases) {
    FakeRegistry registry;
    registry.keys = test.keys;
    Located located = Locate(registry);
    EXPECT_EQ(located.log, test.log) << test.what;
    EXPECT_EQ(located.folder, test.folder) << test.what;
  }
}

TEST(LocateSevenZip, KeepsALongPathWhole) {
  FakeRegistry registry;
  const std::string path = Native("/") + std::string(299, 'p');
  registry.keys[Root::kLocalMachine]["Path"] = Text(path);
  EXPECT_EQ(Locate(registry).folder, path + Native("/"));
}

TEST(LocateSevenZip, RaisesForAPathThatIsNotTextAndLooksNoFurther) {
  PrepareErrors();
  struct Case {
    Value value;
    platform::SystemError dataError;
    // A literal: with a std::string here GCC 12 at -O3 warns falsely, inside libstdc++, that the
    // table may be used uninitialized (-Wmaybe-uninitialized).
    const char* message;
  };
  const Case cases[] = {
      {{4, "\x0a\0\0\0"}, platform::kSuccess, "Invalid registry data type: \"Path\""},
      {{3, "bin"}, platform::kSuccess, "Invalid registry data type: \"Path\""},
      {Text("/opt"), platform::kErrorAccessDenied, "Failed to get data for value \"Path\""},
      // The type is looked at before the bytes.
      {{4, "bin"}, platform::kErrorAccessDenied, "Invalid registry data type: \"Path\""},
  };
  for (const auto& test : cases) {
    FakeRegistry registry;
    registry.keys[Root::kLocalMachine]["Path"] = test.value;
    registry.keys[Root::kCurrentUser]["Path"] = Text("/never");
    registry.dataError = test.dataError;
    CaptureConsole();
    try {
      LocateSevenZip(registry);
      ADD_FAILURE() << test.message;
    } catch (const RaisedError& raised) {
      EXPECT_EQ(raised.error->ClassName(), "ERegistryException");
      EXPECT_EQ(raised.error->Message(), test.message);
    }
    EXPECT_EQ(CapturedConsole(), kFindLm);
    EXPECT_EQ(registry.lookedUp, (std::vector<Root>{Root::kLocalMachine}));
  }
}

TEST(LocateSevenZip, ReportsA7zExeThatIsThere) {
  const ScratchFolder scratch("hlpmap-locator-");
  const fs::path& folder = scratch.Path();
  fs::create_directories(folder / "with");
  fs::create_directories(folder / "folder named 7z.exe" / "7z.exe");
  std::ofstream(folder / "with" / "7z.exe") << "";

  FakeRegistry registry;
  registry.keys[Root::kLocalMachine]["Path"] = Text((folder / "with").string());
  EXPECT_EQ(Locate(registry).log, kFindLm + kFoundLm + kFindCu +
                                      "From registry: 7z.exe located in " +
                                      (folder / "with" / "7z.exe").string() + "\r\n");
  registry.keys[Root::kLocalMachine]["Path"] = Text((folder / "folder named 7z.exe").string());
  EXPECT_EQ(Locate(registry).log, kFindLm + kFoundLm + kFindCu);
}
