#include "contextmap/converter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "converter_fixture.h"

namespace {

struct Example {
  const char* name;
  std::string ivb;
  std::string strings;
  std::string map;
};

}  // namespace

TEST_F(ConverterTest, ConvertsTheWorkedExamplesAndCleansUp) {
  const Example examples[] = {
      {"two ordinary records",
       Bytes({0x10, 0, 0, 0, 0xE9, 3, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x0C, 0, 0, 0}),
       std::string("\0TOPIC_MAIN\0TOPIC_PRINT\0", 24),
       "#define TOPIC_MAIN\t1001\r\n#define TOPIC_PRINT\t2\r\n"},
      {"a repeated name, an empty name and a remainder",
       Bytes({0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0x12, 0x34,
              1, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 1,    2,    3}),
       std::string("\0AB\0", 4), "#define AB\t7\r\n#define AB\t873660415\r\n#define \t5\r\n"},
      {"a name without a zero byte and a position past the end",
       Bytes({8, 0, 0, 0, 0x0A, 0, 0, 0, 1, 0, 0, 0, 0x0B, 0, 0, 0, 9, 0, 0, 0}),
       std::string("\0XYZ", 4), "#define XYZ\t10\r\n#define \t11\r\n"},
  };
  for (const auto& example : examples) {
    Put("#IVB", example.ivb);
    Put("#STRINGS", example.strings);
    EXPECT_EQ(Convert(), kConverted) << example.name;
    EXPECT_EQ(Get("MAP.H"), example.map) << example.name;
    EXPECT_FALSE(fs::exists("#IVB")) << example.name;
    EXPECT_FALSE(fs::exists("#STRINGS")) << example.name;
  }
}

TEST_F(ConverterTest, ReadsNamesByTheirOffsets) {
  const std::string name254(254, 'n');
  const std::string name300 = std::string(254, 'p') + std::string(46, 'q');
  const std::string pool = std::string("\0", 1) + name254 + '\0' + name300 + '\0' + "END";
  const std::uint32_t at300 = 1 + 254 + 1;
  const std::uint32_t atEnd = at300 + 300 + 1;
  const std::uint32_t size = static_cast<std::uint32_t>(pool.size());
  struct Case {
    const char* what;
    std::uint32_t nameOffset;
    std::string name;
  };
  const Case cases[] = {
      {"exactly 254 bytes", 1, name254},
      {"longer than 254 bytes", at300, std::string(254, 'p')},
      {"the tail of a name", at300 + 250, std::string(4, 'p') + std::string(46, 'q')},
      {"a zero byte", at300 - 1, ""},
      {"running to the end of the pool", atEnd, "END"},
      {"the last byte", size - 1, "D"},
      {"at the end", size, ""},
      {"past the end", size + 1000, ""},
      {"far past the end", 0xFFFFFFFF, ""},
  };
  for (const auto& test : cases) {
    Put("#IVB", kHeader + Record(65535, test.nameOffset));
    Put("#STRINGS", pool);
    EXPECT_EQ(Convert(), kConverted) << test.what;
    EXPECT_EQ(Get("MAP.H"), "#define " + test.name + "\t65535\r\n") << test.what;
  }
}

TEST_F(ConverterTest, WritesNumbersAsUnsignedDecimalsAndNameBytesUnchanged) {
  const std::string name = "A\tB\r\n\x80\xff";
  Put("#IVB", kHeader + Record(0, 1) + Record(65536, 1) + Record(131172, 1) +
                  Record(4294967295u, 1) + Record(0, 1));
  Put("#STRINGS", std::string("\0", 1) + name + '\0');
  EXPECT_EQ(Convert(), kConverted);
  EXPECT_EQ(Get("MAP.H"), "#define " + name + "\t0\r\n#define " + name + "\t65536\r\n#define " +
                              name + "\t131172\r\n#define " + name + "\t4294967295\r\n#define " +
                              name + "\t0\r\n");
}

// Names are read ahead of their lines, many at a time where the system takes them so: runs of
// records longer than any batch come out in record order, each with its own name.
TEST_F(ConverterTest, ManyRecordsKeepTheirOrderAndTheirNames) {
  std::string pool(1, '\0');
  std::vector<std::uint32_t> starts;
  for (int i = 0; i < 300; ++i) {
    starts.push_back(static_cast<std::uint32_t>(pool.size()));
    pool += "IDH_" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x') + '\0';
  }
  const auto poolSize = static_cast<std::uint32_t>(pool.size());
  for (std::size_t records : {1u, 63u, 64u, 65u, 128u, 1000u}) {
    std::string ivb = kHeader;
    std::string expected;
    for (std::size_t k = 0; k < records; ++k) {
      // Every seventh record points past the end of the pool, every fifth at the middle of a name.
      const std::uint32_t start = starts[k * 37 % starts.size()];
      const std::uint32_t nameOffset =
          k % 7 == 3 ? poolSize + static_cast<std::uint32_t>(k) : start + (k % 5 == 1 ? 2 : 0);
      const auto contextNumber = static_cast<std::uint32_t>(k * 7919);
      ivb += Record(contextNumber, nameOffset);
      const std::string name =
          nameOffset >= poolSize
              ? ""
              : pool.substr(nameOffset, pool.find('\0', nameOffset) - nameOffset);
      expected += "#define " + name + "\t" + std::to_string(contextNumber) + "\r\n";
    }
    Put("#IVB", ivb);
    Put("#STRINGS", pool);
    EXPECT_EQ(Convert(), kConverted) << records;
    EXPECT_EQ(Get("MAP.H"), expected) << records;
  }
}

// An error ends the run at its own record, however far ahead the names were read: the map holds
// the whole buffers of the lines before it.
TEST_F(ConverterTest, ANameOffsetOfZeroEndsTheRunAtItsRecord) {
  for (std::size_t failing : {0u, 1u, 63u, 64u, 65u, 200u}) {
    // Records after it, good and bad, change nothing.
    Pair pair = MakePair(failing + 2, failing, failing);
    pair.ivb += Record(3, 0);
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    EXPECT_EQ(Convert(), (Conversion{kStartedLog, "Exception : Unknown Run-Time error : 131"}))
        << failing;
    EXPECT_EQ(Get("MAP.H"), HandedOver(pair.lines)) << failing;
    EXPECT_EQ(Get("#IVB"), pair.ivb) << failing;
    folder_.Empty();
  }
}

// Records are whole 8 bytes: fewer after the last of them are no record.
TEST_F(ConverterTest, ARemainderAfterTheRecordsIsNoRecord) {
  struct Case {
    const char* what;
    std::string records;
    std::string strings;
    std::string map;
  };
  const Case cases[] = {
      {"no record", "", "", ""},
      {"one record", Record(9, 1), std::string("\0A\0", 3), "#define A\t9\r\n"},
  };
  for (const Case& test : cases) {
    for (std::size_t remainder = 0; remainder < 8; ++remainder) {
      Put("#IVB", kHeader + test.records + std::string(remainder, '\x01'));
      Put("#STRINGS", test.strings);
      EXPECT_EQ(Convert(), kConverted) << test.what << ", remainder " << remainder;
      EXPECT_EQ(Snapshot("MAP.H"), test.map) << test.what << ", remainder " << remainder;
      EXPECT_FALSE(fs::exists("#IVB")) << test.what << ", remainder " << remainder;
    }
  }
}

TEST_F(ConverterTest, ReplacesALongerMapWholeAndWritesLongLinesWhole) {
  Put("MAP.H", std::string(5000, 'o'));
  Put("#IVB", kHeader + Record(65535, 1) + Record(1, 1));
  Put("#STRINGS", std::string("\0", 1) + std::string(254, 'L') + '\0');
  EXPECT_EQ(Convert(), kConverted);
  const std::string line = "#define " + std::string(254, 'L') + "\t65535\r\n";
  EXPECT_EQ(line.size(), 270u);
  EXPECT_EQ(Get("MAP.H"), line + "#define " + std::string(254, 'L') + "\t1\r\n");
}

// The inputs are opened before the map is made, and the map before the header is read.
TEST_F(ConverterTest, FailuresRaiseTheirIoErrorAndLeaveTheInputs) {
  const std::string readPastEnd = "EInOutError : Read past end of file";
  // A header of `size` bytes, and an old map.
  auto shortHeader = [](std::size_t size) {
    return [size] {
      Put("#IVB", std::string(size, '\x01'));
      Put("#STRINGS", "");
      Put("MAP.H", "old");
    };
  };
  // Two lines of 270 bytes, and a third record whose name offset is 0.
  const std::string name(254, 'W');
  const std::string lines = "#define " + name + "\t1\r\n#define " + name + "\t2\r\n";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string error;
    std::optional<std::string> map;  // what "MAP.H" holds afterwards, if it is a file
  };
  const Case cases[] = {
      {"#IVB missing", [] { Put("#STRINGS", ""); }, "EInOutError : File not found", std::nullopt},
      {"#STRINGS missing", [] { Put("#IVB", kHeader); }, "EInOutError : File not found",
       std::nullopt},
      {"#STRINGS missing, with an old map",
       [] {
         Put("MAP.H", "old");
         Put("#IVB", kHeader);
       },
       "EInOutError : File not found", "old"},
      {"MAP.H a folder",
       [] {
         Put("#IVB", kHeader);
         Put("#STRINGS", "");
         fs::create_directory("MAP.H");
       },
       "EInOutError : Access denied", std::nullopt},
      {"#IVB shorter than its header",
       [] {
         Put("#IVB", Bytes({1, 2, 3}));
         Put("#STRINGS", "");
       },
       readPastEnd, ""},
      {"a header of 0 bytes", shortHeader(0), readPastEnd, ""},
      {"a header of 1 byte", shortHeader(1), readPastEnd, ""},
      {"a header of 2 bytes", shortHeader(2), readPastEnd, ""},
      {"a header of 3 bytes", shortHeader(3), readPastEnd, ""},
      {"a name offset of 0",
       [] {
         Put("#IVB", kHeader + Record(1, 1) + Record(2, 0));
         Put("#STRINGS", std::string("\0A\0", 3));
       },
       "Exception : Unknown Run-Time error : 131", ""},
      // The map holds its whole buffers, the line that runs into the third cut short.
      {"a name offset of 0 after lines longer than a buffer",
       [&name] {
         Put("#IVB", kHeader + Record(1, 1) + Record(2, 1) + Record(3, 0));
         Put("#STRINGS", std::string("\0", 1) + name + '\0');
       },
       "Exception : Unknown Run-Time error : 131", lines.substr(0, 512)},
  };
  for (const auto& test : cases) {
    folder_.Empty();
    test.arrange();
    const auto ivb = Snapshot("#IVB");
    const auto strings = Snapshot("#STRINGS");
    EXPECT_EQ(Convert(), (Conversion{kStartedLog, test.error})) << test.what;
    EXPECT_EQ(Snapshot("MAP.H"), test.map) << test.what;
    // Whichever inputs there were are still there, as they were.
    EXPECT_EQ(Snapshot("#IVB"), ivb) << test.what;
    EXPECT_EQ(Snapshot("#STRINGS"), strings) << test.what;
  }
}

TEST_F(ConverterTest, AReadOnlyInputOrMapIsAccessDenied) {
  ASSERT_TRUE(ReadOnlyFilesAreRefused())
      << "this system lets a read-only file be opened for writing: Wine run by root does "
         "(run_under_wine runs the tests under Wine as another user)";
  const std::string cases[] = {"#IVB", "#STRINGS", "MAP.H"};
  for (const std::string& readOnly : cases) {
    Put("#IVB", kHeader);
    Put("#STRINGS", "");
    Put("MAP.H", "old");
    MakeReadOnly(readOnly);
    EXPECT_EQ(Convert(), (Conversion{kStartedLog, "EInOutError : Access denied"})) << readOnly;
    EXPECT_EQ(Get("MAP.H"), "old") << readOnly;
    folder_.Empty();
  }
}

// The help file under another name of the run's files, here a hard link: no removal of the pair
// and no creation of the map reaches it, and the map is not emptied.
TEST_F(ConverterTest, NoRemovalOrCreationReachesTheHelpFile) {
  Put("app.chm", "ITSF");
  platform::KeptFiles kept;
  ASSERT_EQ(platform::IdentityOf("app.chm", kept.helpFile), platform::kSuccess);
  for (const char* name : {kIvbFileName, kStringsFileName, kMapFileName}) {
    fs::create_hard_link("app.chm", name);
    platform::File map;
    const platform::SystemError result =
        name == kMapFileName ? map.CreateAlways(name, kept) : platform::RemoveFile(name, kept);
    EXPECT_EQ(result, platform::kErrorAccessDenied) << name;
    EXPECT_EQ(Snapshot(name), "ITSF") << name;
    fs::remove(name);
  }
  // Files of their own go, and are emptied.
  Put("#IVB", "1");
  Put("MAP.H", "#define EARLIER\t1\r\n");
  EXPECT_EQ(platform::RemoveFile(kIvbFileName, kept), platform::kSuccess);
  EXPECT_FALSE(fs::exists(kIvbFileName));
  {
    platform::File map;
    EXPECT_EQ(map.CreateAlways(kMapFileName, kept), platform::kSuccess);
  }
  EXPECT_EQ(Snapshot(kMapFileName), "");
  EXPECT_EQ(Snapshot("app.chm"), "ITSF");
}

// A map or a pair's file that became a link of a file that a standard stream writes into is
// refused unchanged, whichever stream it is. A stream into another file, or into none, lets the
// map be emptied and the pair's file go.
TEST_F(ConverterTest, NoRemovalOrCreationReachesAFileThatALogTargetWritesInto) {
  Put("log", "earlier");
  Put("other", "");
  platform::FileIdentity log, other;
  ASSERT_EQ(platform::IdentityOf("log", log), platform::kSuccess);
  ASSERT_EQ(platform::IdentityOf("other", other), platform::kSuccess);
  fs::create_hard_link("log", kMapFileName);
  fs::create_hard_link("log", kIvbFileName);
  const platform::KeptFiles intoLog[] = {{{}, log, std::nullopt}, {{}, std::nullopt, log}};
  for (const platform::KeptFiles& kept : intoLog) {
    platform::File map;
    EXPECT_EQ(map.CreateAlways(kMapFileName, kept), platform::kErrorAccessDenied);
    EXPECT_EQ(platform::RemoveFile(kIvbFileName, kept), platform::kErrorAccessDenied);
    EXPECT_EQ(Snapshot("log"), "earlier");
  }
  const platform::KeptFiles elsewhere{{}, other, std::nullopt};
  {
    platform::File map;
    EXPECT_EQ(map.CreateAlways(kMapFileName, elsewhere), platform::kSuccess);
  }
  EXPECT_EQ(platform::RemoveFile(kIvbFileName, elsewhere), platform::kSuccess);
  EXPECT_FALSE(fs::exists(kIvbFileName));
  EXPECT_EQ(Snapshot("log"), "");
}
