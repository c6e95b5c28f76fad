#include "contextmap/converter.h"

#include <array>
#include <string>
#include <string_view>

#include "common/console_log.h"
#include "common/files.h"
#include "common/io_check.h"
#include "common/text_channel.h"
#include "contextmap/ivb_record.h"
#include "platform/platform.h"

namespace {

constexpr const char* kMapName = "MAP.H";
constexpr std::string_view kStartLine = "execute main code...";
constexpr std::string_view kDoneLine = "all done! cleanup...";
constexpr std::size_t kIvbHeaderSize = 4;
// One byte before the name, then at most 254 bytes of it.
constexpr std::size_t kNameReadSize = 255;

void Checked(platform::SystemError result) {
  SetIoErrorFromSystem(result);
  CheckIo();
}

void ReadIvbHeader(platform::File& ivb) {
  std::array<unsigned char, kIvbHeaderSize> header{};
  std::size_t got = 0;
  Checked(ivb.Read(header.data(), header.size(), got));
  if (got < header.size()) SetIoError(kIoReadPastEnd);
  CheckIo();
}

// False at the end of the records; a remainder of fewer than 8 bytes is no record.
bool ReadIvbRecord(platform::File& ivb, IvbRecord& record) {
  std::array<unsigned char, IvbRecord::kSize> bytes{};
  std::size_t got = 0;
  Checked(ivb.Read(bytes.data(), bytes.size(), got));
  if (got < bytes.size()) return false;
  record = IvbRecord::Decode(bytes);
  return true;
}

// The name whose first byte is at nameOffset: the byte before it is read along and dropped, so
// an offset of 0 asks for position -1, which the file system refuses.
std::string ReadContextName(platform::File& strings, std::uint32_t nameOffset) {
  Checked(strings.Seek(static_cast<std::int64_t>(nameOffset) - 1));
  std::array<char, kNameReadSize> bytes{};
  std::size_t got = 0;
  Checked(strings.Read(bytes.data(), bytes.size(), got));
  if (got <= 1) return {};
  std::string_view name(bytes.data() + 1, got - 1);
  return std::string(name.substr(0, name.find('\0')));
}

void WriteMapLine(TextChannel& map, std::string_view name, std::uint32_t contextNumber) {
  map.Write("#define ");
  map.Write(name);
  map.Write("\t");
  map.Write(std::to_string(contextNumber));
  map.Write("\r\n");
  CheckIo();
}

}  // namespace

void ConvertContextMap() {
  LogLine(kStartLine);
  platform::File ivb;
  Checked(ivb.OpenExisting(kIvbFileName));
  platform::File strings;
  Checked(strings.OpenExisting(kStringsFileName));
  platform::File mapFile;
  Checked(mapFile.CreateAlways(kMapName));
  TextChannel map([&mapFile](std::string_view bytes) {
    std::size_t written = 0;
    return mapFile.Write(bytes.data(), bytes.size(), written) == platform::kSuccess &&
           written == bytes.size();
  });

  ReadIvbHeader(ivb);
  IvbRecord record{};
  while (ReadIvbRecord(ivb, record)) {
    WriteMapLine(map, ReadContextName(strings, record.nameOffset), record.contextNumber);
  }

  LogLine(kDoneLine);
  map.HandOver();
  CheckIo();
  ivb.Close();
  strings.Close();
  mapFile.Close();
  RemoveFile(kIvbFileName);
  RemoveFile(kStringsFileName);
}
