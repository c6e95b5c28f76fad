// The batch reader of a system that takes reads one at a time. It makes a batch's reads in turn. On
// Windows each is a SetFilePointer and a ReadFile, not an overlapped read, because those cost far
// more under Wine. On a POSIX system without io_uring, each is one pread.
#include "platform/files.h"

namespace platform {

struct BatchReader::State {
  explicit State(std::size_t theReadSize) : readSize(theReadSize) {}

  File file;
  const std::size_t readSize;
};

BatchReader::BatchReader(std::size_t readSize) : state_(std::make_unique<State>(readSize)) {}

BatchReader::~BatchReader() = default;

SystemError BatchReader::OpenExisting(const LeftFile& file) {
  return state_->file.OpenExisting(file);
}

SystemError BatchReader::Unchanged() const { return state_->file.Unchanged(); }

SystemError BatchReader::Close() { return state_->file.Close(); }

void BatchReader::Read(std::span<PositionedRead> batch) {
  for (PositionedRead& read : batch) {
    read.result = state_->file.ReadAt(read.position, read.bytes, state_->readSize, read.got);
  }
}

}  // namespace platform
