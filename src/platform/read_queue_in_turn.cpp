// The read queue of a system that takes reads one at a time: the one queued read is made when its
// result is taken. On Windows that is a SetFilePointer and a ReadFile per read, the calls the
// converter has always made (overlapped reads cost far more under Wine); on a POSIX system
// without io_uring, one pread.
#include "platform/platform.h"

namespace platform {

struct ReadQueue::State {
  explicit State(std::size_t theReadSize) : readSize(theReadSize) {}

  File file;
  const std::size_t readSize;
  std::int64_t position = 0;
};

ReadQueue::ReadQueue(std::size_t readSize) : state_(std::make_unique<State>(readSize)) {}

ReadQueue::~ReadQueue() = default;

SystemError ReadQueue::OpenExisting(const char* name) { return state_->file.OpenExisting(name); }

SystemError ReadQueue::Unchanged() const { return state_->file.Unchanged(); }

void ReadQueue::Close() { state_->file.Close(); }

std::size_t ReadQueue::Capacity() const { return 1; }

void ReadQueue::Add(std::int64_t position) { state_->position = position; }

SystemError ReadQueue::Take(void* buffer, std::size_t& got) {
  return state_->file.ReadAt(state_->position, buffer, state_->readSize, got);
}

}  // namespace platform
