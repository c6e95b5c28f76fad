#include "contextmap/converter.h"

#include <array>
#include <string_view>
#include <vector>

#include "common/console_log.h"
#include "common/decimal_digits.h"
#include "common/files.h"
#include "common/io_check.h"
#include "common/log_texts.h"
#include "common/text_channel.h"
#include "contextmap/ivb_record.h"
#include "platform/platform.h"

namespace {

constexpr const char* kMapName = "MAP.H";
constexpr std::string_view kDefine = "#define ";
constexpr std::size_t kIvbHeaderSize = 4;
// One byte before the name, then at most 254 bytes of it.
constexpr std::size_t kNameReadSize = 255;

struct ContextName {
  std::array<char, kNameReadSize> bytes;
  std::string_view text;
};

// A name is read from the byte before it, which is dropped: an offset of 0 asks for position -1,
// which the file system refuses.
void QueueContextName(platform::ReadQueue& nameReads, std::uint32_t nameOffset) {
  nameReads.Add(static_cast<std::int64_t>(nameOffset) - 1);
}

// The name of the oldest queued record.
HLPMAP_ROUTINE void ReadContextName(platform::ReadQueue& nameReads, ContextName& name) {
  std::size_t got = 0;
  CheckIo(nameReads.Take(name.bytes.data(), got));
  name.text = got <= 1 ? std::string_view() : std::string_view(name.bytes.data() + 1, got - 1);
  name.text = name.text.substr(0, name.text.find('\0'));
}

HLPMAP_ROUTINE void WriteMapLine(TextChannel& map, std::string_view name,
                                 std::uint32_t contextNumber) {
  // The digits live to the end, so that the check is no tail call: this routine keeps its frame
  // and its place in the report's caller list.
  const DecimalDigits digits(contextNumber);
  map.Write(kDefine);
  map.Write(name);
  map.Write("\t");
  map.Write(digits.Text());
  map.Write(kLineEnd);
  CheckIo();
}

}  // namespace

// Every check of the step's own sequence is made here, not in a helper, so that an error raised
// in it has no caller lines (the run registers this routine as part of its top-level sequence).
void ConvertContextMap() {
  LogLine(kStartLine);
  platform::File ivb;
  CheckIo(ivb.OpenExisting(kIvbFileName));
  // Read at the positions of its names, which go to the system together where it takes them so.
  platform::ReadQueue nameReads(kNameReadSize);
  CheckIo(nameReads.OpenExisting(kStringsFileName));
  platform::File mapFile;
  CheckIo(mapFile.CreateAlways(kMapName));
  TextChannel map([&mapFile](std::string_view bytes) {
    std::size_t written = 0;
    return mapFile.Write(bytes.data(), bytes.size(), written) == platform::kSuccess &&
           written == bytes.size();
  });

  std::array<unsigned char, kIvbHeaderSize> header{};
  std::size_t got = 0;
  CheckIo(ivb.Read(header.data(), header.size(), got));
  if (got < header.size()) SetIoError(ErrorNumber::kReadPastEnd);
  CheckIo();

  // Records are read ahead of their lines as far as the queue of name reads takes them, so that
  // the system can read their names together. What fails is raised in record order: a failed
  // name read when its record's turn comes, a failed read of "#IVB" after the lines of the
  // records before it.
  std::vector<IvbRecord> ahead;
  ahead.reserve(nameReads.Capacity());
  std::array<unsigned char, IvbRecord::kSize> recordBytes{};
  ContextName name{};
  bool moreRecords = true;
  while (moreRecords) {
    ahead.clear();
    platform::SystemError ivbResult = platform::kSuccess;
    while (ahead.size() < nameReads.Capacity()) {
      ivbResult = ivb.Read(recordBytes.data(), recordBytes.size(), got);
      // A remainder of fewer than 8 bytes is no record.
      moreRecords = ivbResult == platform::kSuccess && got == recordBytes.size();
      if (!moreRecords) break;
      ahead.push_back(IvbRecord::Decode(recordBytes));
      QueueContextName(nameReads, ahead.back().nameOffset);
    }
    for (const IvbRecord& record : ahead) {
      ReadContextName(nameReads, name);
      WriteMapLine(map, name.text, record.contextNumber);
    }
    CheckIo(ivbResult);
  }

  LogLine(kDoneLine);
  map.Flush();
  CheckIo();
  // An input that another process replaced or wrote while it was read gave a map that is not the
  // help file's; it stays for a look, and the run ends as if it could not have been opened.
  CheckIo(ivb.Unchanged());
  CheckIo(nameReads.Unchanged());
  ivb.Close();
  nameReads.Close();
  mapFile.Close();
  platform::RemoveFile(kIvbFileName);
  platform::RemoveFile(kStringsFileName);
}
