// What the converter's tests share: "#IVB" records as bytes, pairs of many records, and a fixture
// that runs the converter in a scratch folder of its own and tells how the run went.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/io_check.h"
#include "console_capture.h"
#include "contextmap/converter.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// A record of "#IVB": the context number and the name offset, both 32-bit little-endian.
inline std::string Record(std::uint32_t contextNumber, std::uint32_t nameOffset) {
  std::string bytes;
  for (std::uint32_t value : {contextNumber, nameOffset}) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift & 0xFF);
  }
  return bytes;
}

inline const std::string kHeader = Bytes({0, 0, 0, 0});

// A pair of `records` records, numbered from 0, each naming "NAME" in kPool but the one at
// `zeroAt` (none when it is kNone), whose name offset is 0; and the lines of the records before
// `linesBefore`.
inline constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
struct Pair {
  std::string ivb;
  std::string lines;
};
inline Pair MakePair(std::size_t records, std::size_t zeroAt, std::size_t linesBefore) {
  Pair pair{kHeader, ""};
  for (std::size_t k = 0; k < records; ++k) {
    pair.ivb += Record(static_cast<std::uint32_t>(k), k == zeroAt ? 0 : 1);
    if (k < linesBefore) pair.lines += "#define NAME\t" + std::to_string(k) + "\r\n";
  }
  return pair;
}
inline const std::string kPool("\0NAME\0", 6);

// What a run of the converter gives: what it logged, and the error that ended it as the fatal
// report names it, "class : message" (empty when the run succeeded).
struct Conversion {
  std::string log;
  std::string error;

  bool operator==(const Conversion&) const = default;
  friend void PrintTo(const Conversion& conversion, std::ostream* out) {
    *out << ::testing::PrintToString(conversion.log) << " ending in \"" << conversion.error << '"';
  }
};
// The log of a run that ends before the map is complete, and of one that completes it.
inline const std::string kStartedLog = "execute main code...\r\n";
inline const std::string kDoneLog = kStartedLog + "all done! cleanup...\r\n";
inline const Conversion kConverted{kDoneLog, ""};

// The pair in the working directory as the extraction finds it; a file that is not there goes by
// its name, and the converter fails to open it. The help file's identity is no file's.
inline ExtractedPair FoundPair() {
  auto found = [](const char* name) {
    platform::LeftFile file{name, nullptr};
    // A file that is not there keeps only its name.
    static_cast<void>(platform::FindLeftFile(name, file));
    return file;
  };
  return {found(kIvbFileName), found(kStringsFileName), {}};
}

// Each test runs in a scratch folder of its own, with the error objects made and no I/O error
// pending.
class ConverterTest : public ::testing::Test {
 public:
  ConverterTest() {
    PrepareErrors();
    TakeIoResult();
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Takes every write permission away; on Windows the file gets the read-only attribute.
  static void MakeReadOnly(const std::string& name) {
    fs::permissions(name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // Whether the system refuses to open a read-only file for writing. The POSIX build refuses on
  // its own, by the file's mode; on Windows the system does, but Wine run by root does not.
  static bool ReadOnlyFilesAreRefused() {
    if (platform::NativePathStyle() == platform::PathStyle::kPosix) return true;
    Put("probe", "");
    MakeReadOnly("probe");
    const bool refused = !std::ofstream("probe", std::ios::binary | std::ios::app);
    fs::permissions("probe", fs::perms::owner_write, fs::perm_options::add);
    fs::remove("probe");
    return refused;
  }
  // The file's bytes, or nothing when there is no such file.
  static std::optional<std::string> Snapshot(const std::string& name) {
    if (!fs::is_regular_file(name)) return std::nullopt;
    return Get(name);
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // What the map holds of the lines written when a run ends at a failure: its whole 256-byte
  // buffers, each handed over when the next line needs room.
  static std::string HandedOver(const std::string& lines) {
    return lines.substr(0, lines.empty() ? 0 : (lines.size() - 1) / 256 * 256);
  }

  // Runs the converter, and when it succeeds removes the pair as the run does after its last line.
  static Conversion Convert() {
    CaptureConsole();
    std::string error;
    try {
      ConvertContextMap(FoundPair());
      RemovePair(platform::KeptFiles{});
    } catch (const RaisedError& raised) {
      error = raised.error->ClassName() + " : " + raised.error->Message();
    }
    return {CapturedConsole(), error};
  }

 protected:
  EnteredScratchFolder folder_{"hlpmap-converter-"};
};
