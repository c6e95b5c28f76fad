#include "driver/command_line.h"

#include <gtest/gtest.h>

using Words = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheQuotingRules) {
  struct Case {
    std::string commandLine;
    Words words;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"hlpmap", {"hlpmap"}},
      {"hlpmap app.chm", {"hlpmap", "app.chm"}},
      {"  hlpmap \t app.chm  ", {"hlpmap", "app.chm"}},
      {"hlpmap a.chm b.chm", {"hlpmap", "a.chm", "b.chm"}},
      {R"(hlpmap "C:\my help\app.chm")", {"hlpmap", R"(C:\my help\app.chm)"}},
      {R"(hlpmap C:\my help\app.chm)", {"hlpmap", R"(C:\my)", R"(help\app.chm)"}},
      {R"(hlpmap "C:\my ""help""\app.chm")", {"hlpmap", R"(C:\my help\app.chm)"}},
      {R"(hlpmap "")", {"hlpmap", ""}},
      {R"(hlpmap "" "")", {"hlpmap", "", ""}},
      {R"(hlpmap a""b)", {"hlpmap", "ab"}},
      {R"(hlpmap "a b)", {"hlpmap", "a b"}},
      {R"(hlpmap "a b  c)", {"hlpmap", "a b  c"}},
      {R"(hlpmap x"y z"w v)", {"hlpmap", "xy zw", "v"}},
      {R"(hlpmap a\"b c")", {"hlpmap", R"(a\b c)"}},
      {R"("C:\Program Files\hlpmap.exe" app.chm)", {R"(C:\Program Files\hlpmap.exe)", "app.chm"}},
      {"hlpmap\x01"
       "a\x1f"
       "b\x20"
       "c",
       {"hlpmap", "a", "b", "c"}},
      {"hlpmap \"a\x01"
       "b\"",
       {"hlpmap",
        "a\x01"
        "b"}},
      {"hlpmap \x80\xff", {"hlpmap", "\x80\xff"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(SplitCommandLine(test.commandLine), test.words) << test.commandLine;
  }
}
