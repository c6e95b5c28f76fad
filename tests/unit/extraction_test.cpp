#include "sevenzip/extraction.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/io_check.h"

TEST(SevenZipCommandLine, HasTwoBlanksAfterTheQuotedProgram) {
  const std::string command = SevenZipCommandLine(R"("C:\Program Files\7-Zip\7z.exe")",
                                                  R"(e -y "C:\help\app.chm" #IVB #STRINGS)");
  EXPECT_EQ(command, R"("C:\Program Files\7-Zip\7z.exe"  e -y "C:\help\app.chm" #IVB #STRINGS)");
  EXPECT_EQ(command.size(), 69u);
}

TEST(SevenZipCommandLine, QuotesAProgramWithoutQuotesAndPassesLongParametersWhole) {
  EXPECT_EQ(SevenZipCommandLine(R"(C:\7z.exe)", "x"), R"("C:\7z.exe"  x)");
  EXPECT_EQ(SevenZipCommandLine(std::string(300, 'p'), "x"),
            "\"" + std::string(254, 'p') + "  x");
  const std::string parameters(255, 'a');
  EXPECT_EQ(SevenZipCommandLine("\"7z.exe\"", parameters), "\"7z.exe\"  " + parameters);
}

TEST(ChangeWorkDir, EntersAFolderOrReportsWhyNotWithoutRaising) {
  const std::filesystem::path start = std::filesystem::current_path();
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  EXPECT_EQ(ChangeWorkDir(""), 0);
  EXPECT_EQ(std::filesystem::current_path(), start);
  EXPECT_EQ(ChangeWorkDir((folder / "hlpmap-no-such-folder").string()), 2);
  EXPECT_EQ(std::filesystem::current_path(), start);
  EXPECT_FALSE(IoErrorPending());
  EXPECT_EQ(ChangeWorkDir(folder.string()), 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder));
  std::filesystem::current_path(start);
}
