#include "sevenzip/full_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace {

// C:\work is the working directory and D:\data the own directory of drive D. Other drives have
// none unless the test adds them.
struct FakeDrives {
  std::string working = "C:\\work";
  std::map<char, std::string> drives = {{'C', "C:\\work"}, {'D', "D:\\data"}};

  // The Windows full path, with the directory of the name's drive where it starts with one.
  std::string Expand(std::string_view name) const {
    std::optional<std::string> drive;
    if (name.size() >= 2 && name[1] == ':') {
      auto found =
          drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
      if (found != drives.end()) drive = found->second;
    }
    return ExpandWindowsFullPath(name, working, drive);
  }
};

struct PathCase {
  std::string name;
  std::string fullPath;
};

const platform::PathStyle kWindows = platform::PathStyle::kWindows;
const platform::PathStyle kPosix = platform::PathStyle::kPosix;

}  // namespace

TEST(ExpandWindowsFullPath, FollowsTheExampleTable) {
  struct Case {
    std::string name;
    std::string fullPath;
    std::string folder;
  };
  const Case cases[] = {
      {R"(app.chm)", R"(C:\work\app.chm)", R"(C:\work)"},
      {R"(help/app.chm)", R"(C:\work\help\app.chm)", R"(C:\work\help)"},
      {R"(.\app.chm)", R"(C:\work\app.chm)", R"(C:\work)"},
      {R"(..\app.chm)", R"(C:\app.chm)", R"(C:\)"},
      {R"(a\..\b\.\app.chm)", R"(C:\work\b\app.chm)", R"(C:\work\b)"},
      {R"(sub\..\..\..\app.chm)", R"(C:\app.chm)", R"(C:\)"},
      {R"(c:/help/app.chm)", R"(C:\help\app.chm)", R"(C:\help)"},
      {R"(C:\help\x\..\app.chm)", R"(C:\help\app.chm)", R"(C:\help)"},
      {R"(d:app.chm)", R"(D:\data\app.chm)", R"(D:\data)"},
      {R"(\help\app.chm)", R"(C:\help\app.chm)", R"(C:\help)"},
      {R"(\\server\share\help\app.chm)", R"(\\server\share\help\app.chm)",
       R"(\\server\share\help)"},
      {R"(//server/share/app.chm)", R"(\\server\share\app.chm)", R"(\\server\share)"},
      {R"(C:\help\\app.chm)", R"(C:\help\\app.chm)", R"(C:\help\\)"},
      {R"(C:\help\..)", R"(C:\)", R"(C:\)"},
      {R"(C:\a\b\..\)", R"(C:\a\)", R"(C:\a)"},
  };
  for (const auto& test : cases) {
    FakeDrives drives;
    std::string fullPath = drives.Expand(test.name);
    EXPECT_EQ(fullPath, test.fullPath) << test.name;
    EXPECT_EQ(FolderPart(fullPath, kWindows), test.folder) << test.name;
  }
}

TEST(ExpandWindowsFullPath, FollowsEachRule) {
  const PathCase cases[] = {
      // Drive letters: the drive's own directory, or its root when it cannot be entered.
      {"C:", R"(C:\work)"},
      {"d:", R"(D:\data)"},
      {"E:", R"(E:\)"},
      {"e:app.chm", R"(E:\app.chm)"},
      {"1:app.chm", R"(C:\work\1:app.chm)"},  // no letter: a relative name
      {R"(d:\x.chm)", R"(D:\x.chm)"},
      {R"(D:sub\..\x.chm)", R"(D:\data\x.chm)"},
      // Network names.
      {R"(\\)", R"(\\)"},
      {R"(\\server)", R"(\\server\)"},
      {R"(\\server\)", R"(\\server\)"},
      {R"(\\server\share)", R"(\\server\share)"},
      {R"(\\server\share\)", R"(\\server\share\)"},
      {R"(\\server\share\..\x)", R"(\\server\share\x)"},
      {R"(\\server\share\.)", R"(\\server\share)"},
      {R"(\\server\\..\x\app.chm)", R"(\\server\x\app.chm)"},  // no share name
      // Clean-up of the rest.
      {"", R"(C:\work\)"},
      {".", R"(C:\work)"},
      {"..", R"(C:\)"},
      {R"(..\..\..)", R"(C:\)"},
      {R"(a\.\.\b)", R"(C:\work\a\b)"},
      {R"(dir\)", R"(C:\work\dir\)"},
      {R"(dir\.)", R"(C:\work\dir)"},
      {R"(C:\a\b/)", R"(C:\a\b\)"},
      {R"(a\..b\..)", R"(C:\work\a\..b\..)"},
      {R"(C:\..\..\x)", R"(C:\x)"},
      {R"(C:\.\x)", R"(C:\x)"},
      {R"(MiXeD\CaSe.CHM)", R"(C:\work\MiXeD\CaSe.CHM)"},
  };
  for (const auto& test : cases) {
    FakeDrives drives;
    EXPECT_EQ(drives.Expand(test.name), test.fullPath) << test.name;
  }
}

TEST(ExpandWindowsFullPath, JoinsTheWorkingDirectoryAndOddDriveDirectories) {
  FakeDrives drives;
  drives.working = "C:\\";
  EXPECT_EQ(drives.Expand("app.chm"), "C:\\app.chm");
  EXPECT_EQ(drives.Expand(""), "C:\\");
  drives.working = "D:\\data";
  EXPECT_EQ(drives.Expand("\\x.chm"), "D:\\x.chm");
  drives.drives['F'] = "X:\\elsewhere";  // a drive directory on another letter is not used
  EXPECT_EQ(drives.Expand("f:x.chm"), "F:\\x.chm");
  drives.drives['G'] = "G:\\";
  EXPECT_EQ(drives.Expand("g:x.chm"), "G:\\x.chm");
}

TEST(ExpandPosixFullPath, JoinsAndCleansWithSlashes) {
  const PathCase cases[] = {
      {"app.chm", "/work/app.chm"},
      {"help/app.chm", "/work/help/app.chm"},
      {"./app.chm", "/work/app.chm"},
      {"../app.chm", "/app.chm"},
      {"a/../b/./app.chm", "/work/b/app.chm"},
      {"sub/../../../app.chm", "/app.chm"},
      {"/help/x/../app.chm", "/help/app.chm"},
      {"/help//app.chm", "/help//app.chm"},
      {"/help/..", "/"},
      {"/a/b/../", "/a/"},
      {"a\\..\\b.chm", "/work/a\\..\\b.chm"},
      {"", "/work/"},
      {".", "/work"},
      {"/", "/"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ExpandPosixFullPath(test.name, "/work"), test.fullPath) << test.name;
  }
  EXPECT_EQ(ExpandPosixFullPath("app.chm", "/"), "/app.chm");
}

TEST(FolderPart, SplitsAtTheLastSeparator) {
  struct Case {
    platform::PathStyle style;
    std::string path;
    std::string folder;
  };
  const Case cases[] = {
      {kWindows, R"(C:\app.chm)", R"(C:\)"},
      {kWindows, "C:app.chm", "C:"},
      {kWindows, "app.chm", ""},
      {kWindows, R"(C:\help\)", R"(C:\help)"},
      {kWindows, "C:/help/app.chm", "C:/help"},
      {kWindows, R"(\app.chm)", R"(\)"},
      {kPosix, "/work/app.chm", "/work"},
      {kPosix, "/app.chm", "/"},
      {kPosix, "app.chm", ""},
      {kPosix, "/help/", "/help"},
      {kPosix, "/help//app.chm", "/help//"},
      {kPosix, R"(C:\help\app.chm)", ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FolderPart(test.path, test.style), test.folder) << test.path;
  }
}

// A name's full path depends on the folder that AnchorOf names and on no other: the run reads
// only that one, and a name whose folder cannot be named is refused by it alone.
TEST(AnchorOf, NamesTheOneFolderThatTheFullPathDependsOn) {
  const struct {
    const char* name;
    Anchor anchor;
  } windowsCases[] = {
      {"app.chm", Anchor::kWorkDir},
      {"help/app.chm", Anchor::kWorkDir},
      {"..\\app.chm", Anchor::kWorkDir},
      {"\\help\\app.chm", Anchor::kWorkDir},
      {"/help/app.chm", Anchor::kWorkDir},
      {"d:app.chm", Anchor::kDrive},
      {"D:", Anchor::kDrive},
      {"d:sub\\app.chm", Anchor::kDrive},
      {"C:\\help\\app.chm", Anchor::kNone},
      {"c:/help/app.chm", Anchor::kNone},
      {"\\\\server\\share\\app.chm", Anchor::kNone},
      {"//server/share/app.chm", Anchor::kNone},
  };
  for (const auto& test : windowsCases) {
    EXPECT_EQ(AnchorOf(test.name, kWindows), test.anchor) << test.name;
    FakeDrives usual;
    FakeDrives otherWorkDir;
    otherWorkDir.working = "E:\\elsewhere";
    FakeDrives otherDrive;
    otherDrive.drives['D'] = "D:\\other";
    const std::string full = usual.Expand(test.name);
    EXPECT_EQ(full != otherWorkDir.Expand(test.name), test.anchor == Anchor::kWorkDir) << test.name;
    EXPECT_EQ(full != otherDrive.Expand(test.name), test.anchor == Anchor::kDrive) << test.name;
  }
  const struct {
    const char* name;
    Anchor anchor;
  } posixCases[] = {
      {"app.chm", Anchor::kWorkDir},    {"../app.chm", Anchor::kWorkDir},
      {"C:app.chm", Anchor::kWorkDir},  {"\\app.chm", Anchor::kWorkDir},
      {"/help/app.chm", Anchor::kNone}, {"//help/app.chm", Anchor::kNone},
  };
  for (const auto& test : posixCases) {
    EXPECT_EQ(AnchorOf(test.name, kPosix), test.anchor) << test.name;
    EXPECT_EQ(ExpandPosixFullPath(test.name, "/work/here") !=
                  ExpandPosixFullPath(test.name, "/other/there"),
              test.anchor == Anchor::kWorkDir)
        << test.name;
  }
}
