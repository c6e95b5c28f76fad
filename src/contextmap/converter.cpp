#include "contextmap/converter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "common/console_log.h"
#include "common/decimal_digits.h"
#include "common/files.h"
#include "common/io_check.h"
#include "common/log_texts.h"
#include "common/text_channel.h"
#include "contextmap/ivb_record.h"
#include "platform/call_stack.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kDefine = "#define ";
constexpr std::size_t kIvbHeaderSize = 4;
// One byte before the name, then at most 254 bytes of it.
constexpr std::size_t kNameReadSize = 255;
constexpr std::size_t kBatchSize = platform::BatchReader::kBatchSize;

// A file read strictly forward through a 64 KiB block, so that a record costs no system call.
class ReadAhead {
 public:
  explicit ReadAhead(platform::File& file) : file_(file) {}

  // Reads the next `wanted` bytes, as File::Read does.
  platform::SystemError Read(unsigned char* bytes, std::size_t wanted, std::size_t& got) {
    got = 0;
    while (got < wanted) {
      if (begin_ == end_) {
        if (atEnd_) break;
        const platform::SystemError result = file_.Read(block_.data(), block_.size(), end_);
        if (result != platform::kSuccess) return result;
        begin_ = 0;
        atEnd_ = end_ < block_.size();  // a read that gives fewer bytes than asked is the last
        continue;
      }
      const std::size_t taken = std::min(wanted - got, end_ - begin_);
      std::memcpy(bytes + got, block_.data() + begin_, taken);
      begin_ += taken;
      got += taken;
    }
    return platform::kSuccess;
  }

 private:
  platform::File& file_;
  std::vector<unsigned char> block_ = std::vector<unsigned char>(64 * 1024);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

// The name that the read of a record's name gave.
HLPMAP_ROUTINE std::string_view ReadContextName(const platform::PositionedRead& read) {
  CheckIo(read.result);
  const std::string_view name =
      read.got <= 1 ? std::string_view() : std::string_view(read.bytes + 1, read.got - 1);
  return name.substr(0, name.find('\0'));
}

// `map` is the channel to MAP.H. Only the compiler names its type, because its sink is a lambda.
HLPMAP_ROUTINE void WriteMapLine(auto& map, std::string_view name, std::uint32_t contextNumber) {
  // The digits live to the end, so that the check is no tail call. This routine then keeps its
  // frame, and its place in the report's caller list.
  const DecimalDigits digits(contextNumber);
  map.Write(kDefine);
  map.Write(name);
  map.Write("\t");
  map.Write(digits.Text());
  map.Write(kLineEnd);
  CheckIo();
}

}  // namespace

// The step's own checks are made here, not in a helper, so that their errors have no caller lines.
// That holds because the run registers this routine as part of its top-level sequence.
void ConvertContextMap(const ExtractedPair& pair) {
  LogLine(kStartLine);
  platform::File ivb;
  CheckIo(ivb.OpenExisting(pair.ivb));
  // "#STRINGS" is read at its names' positions. The reads go to the system together where it can.
  platform::BatchReader names(kNameReadSize);
  CheckIo(names.OpenExisting(pair.strings));
  platform::File mapFile;
  // The kept files were found apart from the map before 7-Zip ran. But a link made since may lead
  // from "MAP.H" to one, so that emptying it would empty the log or the help file.
  CheckIo(mapFile.CreateAlways(kMapFileName, pair.kept));
  // A hand-over that fails part way (a file-size limit, a full disk) is cut back to the blocks
  // before it, so a failure leaves whole blocks. A map that cannot be cut is removed, because the
  // earlier one is gone. The error reported is the hand-over's, whatever the cut and removal give.
  std::int64_t handedOver = 0;
  TextChannel map([&mapFile, &handedOver, &pair](std::string_view bytes) {
    std::size_t written = 0;
    if (mapFile.Write(bytes.data(), bytes.size(), written) == platform::kSuccess &&
        written == bytes.size()) {
      handedOver += static_cast<std::int64_t>(bytes.size());
      return true;
    }
    if (mapFile.CutTo(handedOver) != platform::kSuccess) {
      static_cast<void>(mapFile.Close());
      static_cast<void>(platform::RemoveFile(kMapFileName, pair.kept));
    }
    return false;
  });

  ReadAhead records(ivb);
  std::array<unsigned char, kIvbHeaderSize> header{};
  std::size_t got = 0;
  CheckIo(records.Read(header.data(), header.size(), got));
  if (got < header.size()) SetIoError(ErrorNumber::kReadPastEnd);
  CheckIo();

  // A batch of records is read before their lines are written, so that their names are read
  // together. Errors are still raised in record order. A failed name read is raised at its record.
  // A failed read of "#IVB" is raised after the lines before it.
  std::array<char, kBatchSize * kNameReadSize> nameBytes;
  std::array<platform::PositionedRead, kBatchSize> nameReads{};
  for (std::size_t k = 0; k < kBatchSize; ++k) {
    nameReads[k].bytes = nameBytes.data() + k * kNameReadSize;
  }
  std::array<std::uint32_t, kBatchSize> contextNumbers{};
  std::array<unsigned char, IvbRecord::kSize> recordBytes{};
  bool moreRecords = true;
  while (moreRecords) {
    std::size_t count = 0;
    platform::SystemError ivbResult = platform::kSuccess;
    for (; count < kBatchSize; ++count) {
      ivbResult = records.Read(recordBytes.data(), recordBytes.size(), got);
      // A remainder of fewer than 8 bytes is no record.
      moreRecords = ivbResult == platform::kSuccess && got == recordBytes.size();
      if (!moreRecords) break;
      const IvbRecord record = IvbRecord::Decode(recordBytes);
      contextNumbers[count] = record.contextNumber;
      // A name is read from the byte before it, and that byte is dropped. An offset of 0 thus asks
      // for position -1, which the file system refuses.
      nameReads[count].position = static_cast<std::int64_t>(record.nameOffset) - 1;
    }
    names.Read(std::span(nameReads.data(), count));
    for (std::size_t k = 0; k < count; ++k) {
      WriteMapLine(map, ReadContextName(nameReads[k]), contextNumbers[k]);
    }
    CheckIo(ivbResult);
  }

  LogLine(kDoneLine);
  // An input that another process replaced or wrote while it was read gave a map that is not the
  // help file's. That map stays, and the run ends as if the input could not be opened. This is
  // checked before the last, partial block goes out, so that such a map is whole blocks.
  CheckIo(ivb.Unchanged());
  CheckIo(names.Unchanged());
  map.Flush();
  CheckIo();
  // Both were only read, so their close loses nothing.
  static_cast<void>(ivb.Close());
  static_cast<void>(names.Close());
  CheckIo(mapFile.Close());
}
