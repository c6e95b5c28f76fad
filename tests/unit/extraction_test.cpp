#include "sevenzip/extraction.h"

#include <gtest/gtest.h>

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
