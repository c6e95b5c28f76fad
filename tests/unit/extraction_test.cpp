#include "sevenzip/extraction.h"

#include <gtest/gtest.h>

TEST(SevenZipInvocation, QuotesTheProgramAndThePathWithTwoBlanksBetween) {
  const platform::ProcessInvocation started =
      SevenZipInvocation(R"(C:\Program Files\7-Zip\7z.exe)", R"(C:\help\app.chm)");
  EXPECT_EQ(
      started.commandLine,
      R"("C:\Program Files\7-Zip\7z.exe"  e -y -tchm -o#HLPMAP -x!#IVB/ -x!#STRINGS/ "C:\help\app.chm" #IVB #STRINGS)");
  const std::vector<std::string> expected = {R"(C:\Program Files\7-Zip\7z.exe)",
                                             "e",
                                             "-y",
                                             "-tchm",
                                             "-spd",
                                             "-o#HLPMAP",
                                             "-x!#IVB/",
                                             "-x!#STRINGS/",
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
                                     .append("\"  e -y -tchm -o#HLPMAP -x!#IVB/ -x!#STRINGS/ \"")
                                     .append(path)
                                     .append("\" #IVB #STRINGS"));
  const std::vector<std::string> expected = {program, "e",         "-y",       "-tchm",
                                             "-spd",  "-o#HLPMAP", "-x!#IVB/", "-x!#STRINGS/",
                                             path,    "#IVB",      "#STRINGS"};
  EXPECT_EQ(started.argumentVector, expected);
}
