#include "sevenzip/extraction.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/io_check.h"
#include "scratch_folder.h"

TEST(SevenZipInvocation, QuotesTheProgramAndThePathWithTwoBlanksBetween) {
  const platform::ProcessInvocation started =
      SevenZipInvocation(R"(C:\Program Files\7-Zip\7z.exe)", R"(C:\help\app.chm)");
  EXPECT_EQ(started.commandLine,
            R"("C:\Program Files\7-Zip\7z.exe"  e -y "C:\help\app.chm" #IVB #STRINGS)");
  EXPECT_EQ(started.commandLine.size(), 69u);
  const std::vector<std::string> expected = {R"(C:\Program Files\7-Zip\7z.exe)",
                                             "e",
                                             "-y",
                                             "-spd",
                                             R"(C:\help\app.chm)",
                                             "#IVB",
                                             "#STRINGS"};
  EXPECT_EQ(started.argumentVector, expected);
}

// The program and the help file's path go in whole, however long.
TEST(SevenZipInvocation, PassesTheProgramAndALongPathWhole) {
  // Built by appending: GCC 12 at -O3 warns falsely about a text literal + std::string.
  const std::string program = std::string("/").append(300, 'f').append("/7z.exe");
  const std::string path = std::string("/").append(400, 'p').append("/x*?[y].chm");
  const platform::ProcessInvocation started = SevenZipInvocation(program, path);
  EXPECT_EQ(started.commandLine, std::string("\"")
                                     .append(program)
                                     .append("\"  e -y \"")
                                     .append(path)
                                     .append("\" #IVB #STRINGS"));
  const std::vector<std::string> expected = {program, "e", "-y", "-spd", path, "#IVB", "#STRINGS"};
  EXPECT_EQ(started.argumentVector, expected);
}

TEST(ChangeWorkDir, EntersAFolderOrReportsWhyNotWithoutRaising) {
  const EnteredScratchFolder scratch("hlpmap-extraction-");
  const std::filesystem::path start = std::filesystem::current_path();
  const std::filesystem::path folder = scratch.Path() / "inner";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(ChangeWorkDir(""), 0);
  EXPECT_EQ(std::filesystem::current_path(), start);
  EXPECT_EQ(ChangeWorkDir((scratch.Path() / "hlpmap-no-such-folder").string()), 2);
  EXPECT_EQ(std::filesystem::current_path(), start);
  EXPECT_FALSE(IoErrorPending());
  EXPECT_EQ(ChangeWorkDir(folder.string()), 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder));
}
