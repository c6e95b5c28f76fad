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
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using Root = platform::RegistryRoot;

struct Value {
  std::uint32_t type;
  std::string data;
};

// A registry with at most the "\Software\7-Zip" key under each root; it records what is opened
// and closed, in order.
class FakeRegistry : public platform::Registry {
 public:
  std::map<Root, std::map<std::string, Value>> keys;
  bool failDataQuery = false;
  std::vector<std::string> calls;

  bool OpenKey(Root root, const char* subKey, platform::RegistryKey& key) override {
    EXPECT_STREQ(subKey, "Software\\7-Zip");
    if (!keys.contains(root)) return false;
    key = ++lastHandle_;
    roots_[key] = root;
    calls.push_back("open " + std::to_string(key));
    return true;
  }

  platform::SystemError QueryValue(platform::RegistryKey key, const char* name, std::uint32_t& type,
                                   unsigned char* data, std::uint32_t& size) override {
    const auto& values = keys.at(roots_.at(key));
    auto found = values.find(name);
    if (found == values.end()) return 2;
    type = found->second.type;
    if (data != nullptr && failDataQuery) return 5;
    if (data != nullptr) std::copy(found->second.data.begin(), found->second.data.end(), data);
    size = static_cast<std::uint32_t>(found->second.data.size());
    return 0;
  }

  void CloseKey(platform::RegistryKey key) override {
    calls.push_back("close " + std::to_string(key));
  }

 private:
  platform::RegistryKey lastHandle_ = 0;
  std::map<platform::RegistryKey, Root> roots_;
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
  ShortText folder = LocateSevenZip(registry);
  return {CapturedConsole(), std::string(folder.View())};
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
      {"a user key without Path replaces a good machine path",
       {{Root::kLocalMachine, {{"Path", Text(Native("/opt/lm"))}}}, {Root::kCurrentUser, {}}},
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

TEST(LocateSevenZip, KeepsThe255BytesOfALongPath) {
  FakeRegistry registry;
  const std::string path = Native("/") + std::string(299, 'p');
  registry.keys[Root::kLocalMachine]["Path"] = Text(path);
  EXPECT_EQ(Locate(registry).folder, path.substr(0, 255));  // no room for a separator
  registry.keys[Root::kLocalMachine]["Path"] = Text(path.substr(0, 254) + Native("/") + "tail");
  EXPECT_EQ(Locate(registry).folder, path.substr(0, 254) + Native("/"));
}

TEST(LocateSevenZip, ClosesEachKeyOnceTheNextHasOpened) {
  FakeRegistry registry;
  registry.keys[Root::kLocalMachine]["Path"] = Text("/a");
  registry.keys[Root::kCurrentUser]["Path"] = Text("/b");
  Locate(registry);
  EXPECT_EQ(registry.calls, (std::vector<std::string>{"open 1", "open 2", "close 1", "close 2"}));

  FakeRegistry machineOnly;
  machineOnly.keys[Root::kLocalMachine]["Path"] = Text("/a");
  Locate(machineOnly);
  EXPECT_EQ(machineOnly.calls, (std::vector<std::string>{"open 1", "close 1"}));
}

TEST(LocateSevenZip, RaisesForAPathThatIsNotTextAndKeepsTheKeyOpen) {
  PrepareErrors();
  struct Case {
    Value value;
    bool failDataQuery;
    // A literal: with a std::string here GCC 12 at -O3 warns falsely, inside libstdc++, that the
    // table may be used uninitialized (-Wmaybe-uninitialized).
    const char* message;
  };
  const Case cases[] = {
      {{4, "\x0a\0\0\0"}, false, "Invalid registry data type: \"Path\""},
      {{3, "bin"}, false, "Invalid registry data type: \"Path\""},
      {Text("/opt"), true, "Failed to get data for value \"Path\""},
  };
  for (const auto& test : cases) {
    FakeRegistry registry;
    registry.keys[Root::kLocalMachine]["Path"] = test.value;
    registry.keys[Root::kCurrentUser]["Path"] = Text("/never");
    registry.failDataQuery = test.failDataQuery;
    CaptureConsole();
    try {
      LocateSevenZip(registry);
      ADD_FAILURE() << test.message;
    } catch (const RaisedError& raised) {
      EXPECT_EQ(raised.error->ClassName(), "ERegistryException");
      EXPECT_EQ(raised.error->Message(), test.message);
    }
    EXPECT_EQ(CapturedConsole(), kFindLm);
    EXPECT_EQ(registry.calls, (std::vector<std::string>{"open 1"}));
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
