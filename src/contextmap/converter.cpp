#include "contextmap/converter.h"

#include <array>
#include <string_view>

#include "common/console_log.h"
#include "common/files.h"
#include "common/io_check.h"
#include "common/text_channel.h"
#include "contextmap/ivb_record.h"
#include "platform/platform.h"

namespace {

constexpr const char* kMapName = "MAP.H";
// The log texts are the tool's fixed output, which users and scripts match byte for byte:
// their spellings stay as they are, odd ones included.
constexpr std::string_view kStartLine = "execute main code...";
constexpr std::string_view kDoneLine = "all done! cleanup...";
constexpr std::string_view kDefine = "#define ";
constexpr std::size_t kIvbHeaderSize = 4;
// One byte before the name, then at most 254 bytes of it.
constexpr std::size_t kNameReadSize = 255;

struct ContextName {
  std::array<char, kNameReadSize> bytes;
  std::string_view text;
};

// The name whose first byte is at nameOffset: the byte before it is read along and dropped, so
// an offset of 0 asks for position -1, which the file system refuses.
HLPMAP_ROUTINE void ReadContextName(platform::File& strings, std::uint32_t nameOffset,
                                    ContextName& name) {
  std::size_t got = 0;
  SetIoErrorFromSystem(strings.ReadAt(static_cast<std::int64_t>(nameOffset) - 1, name.bytes.data(),
                                      name.bytes.size(), got));
  CheckIo();
  name.text = got <= 1 ? std::string_view() : std::string_view(name.bytes.data() + 1, got - 1);
  name.text = name.text.substr(0, name.text.find('\0'));
}

HLPMAP_ROUTINE void WriteMapLine(TextChannel& map, std::string_view name,
                                 std::uint32_t contextNumber) {
  std::array<char, 10> digits{};
  std::size_t first = digits.size();
  do {
    digits[--first] = static_cast<char>('0' + contextNumber % 10);
    contextNumber /= 10;
  } while (contextNumber > 0);
  map.Write(kDefine);
  map.Write(name);
  map.Write("\t");
  map.Write(std::string_view(digits.data() + first, digits.size() - first));
  map.Write(kLineEnd);
  CheckIo();
}

}  // namespace

// Every check of the step's own sequence is made here, not in a helper, so that an error raised
// in it has no caller lines (the run registers this routine as part of its top-level sequence).
void ConvertContextMap() {
  LogLine(kStartLine);
  platform::File ivb;
  SetIoErrorFromSystem(ivb.OpenExisting(kIvbFileName));
  CheckIo();
  platform::File strings;
  SetIoErrorFromSystem(strings.OpenExisting(kStringsFileName));
  CheckIo();
  platform::File mapFile;
  SetIoErrorFromSystem(mapFile.CreateAlways(kMapName));
  CheckIo();
  TextChannel map([&mapFile](std::string_view bytes) {
    std::size_t written = 0;
    return mapFile.Write(bytes.data(), bytes.size(), written) == platform::kSuccess &&
           written == bytes.size();
  });

  std::array<unsigned char, kIvbHeaderSize> header{};
  std::size_t got = 0;
  SetIoErrorFromSystem(ivb.Read(header.data(), header.size(), got));
  if (got < header.size()) SetIoError(ErrorNumber::kReadPastEnd);
  CheckIo();

  std::array<unsigned char, IvbRecord::kSize> recordBytes{};
  ContextName name{};
  while (true) {
    SetIoErrorFromSystem(ivb.Read(recordBytes.data(), recordBytes.size(), got));
    CheckIo();
    // A remainder of fewer than 8 bytes is no record.
    if (got < recordBytes.size()) break;
    const IvbRecord record = IvbRecord::Decode(recordBytes);
    ReadContextName(strings, record.nameOffset, name);
    WriteMapLine(map, name.text, record.contextNumber);
  }

  LogLine(kDoneLine);
  map.HandOver();
  CheckIo();
  // An input that another process replaced or wrote while it was read gave a map that is not the
  // help file's; it stays for a look, and the run ends as if it could not have been opened.
  SetIoErrorFromSystem(ivb.Unchanged());
  CheckIo();
  SetIoErrorFromSystem(strings.Unchanged());
  CheckIo();
  ivb.Close();
  strings.Close();
  mapFile.Close();
  platform::RemoveFile(kIvbFileName);
  platform::RemoveFile(kStringsFileName);
}
