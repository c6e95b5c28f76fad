// A file read at positions, a batch of reads at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/files.h"
#include "platform/system_error.h"

namespace platform {

// One read of a batch: where it reads and into what, then what came of it.
struct PositionedRead {
  std::int64_t position = 0;
  char* bytes = nullptr;  // room for the reader's readSize bytes
  SystemError result = kSuccess;
  std::size_t got = 0;  // smaller than readSize only at the end of the file, 0 at or beyond it
};

// A file read at positions, `readSize` bytes a read, up to kBatchSize reads at a time. Where the
// system takes many reads at once (io_uring on Linux), a batch goes to it with one system call.
// Elsewhere, and once the ring is refused or fails, each read is made in turn. Either way every
// read of a batch is made, with the same bytes and errors. Its memory is fixed once the file is
// open.
class BatchReader {
 public:
  static constexpr std::size_t kBatchSize = 64;

  explicit BatchReader(std::size_t readSize);
  BatchReader(const BatchReader&) = delete;
  BatchReader& operator=(const BatchReader&) = delete;
  ~BatchReader();

  // The file, as File opens, checks and closes it.
  SystemError OpenExisting(const LeftFile& file);
  SystemError Unchanged() const;
  SystemError Close();

  // Makes the reads, at most kBatchSize of them. A negative position is never handed to the
  // system: its read fails with kErrorNegativeSeek.
  void Read(std::span<PositionedRead> batch);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
