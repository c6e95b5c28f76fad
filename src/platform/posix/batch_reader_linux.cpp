// On Linux a batch goes to the kernel through io_uring, in one system call. A read at a negative
// position never goes to the ring, because the ring takes -1 as "the current position".
//
// Where the ring cannot be had, each read is one pread, with the same bytes and errors. That is so
// without io_uring or its read operation, and under a seccomp profile or sysctl that refuses it. It
// is so too with too little locked memory. A ring that fails never ends a run. It is closed, and
// its batch and every later one go to pread.
//
// The ring reads into its own buffers, because the kernel may make a read after a failure. Such a
// read lands where nothing is read again. The buffers are never freed while such a read may land.
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/posix/system_calls.h"

namespace platform {

struct BatchReader::State {
  explicit State(std::size_t theReadSize) : readSize(theReadSize) {}

  bool SetUpRing();
  bool RingRead(std::span<PositionedRead> batch);
  bool AwaitAccepted();
  void CloseRing();

  File file;
  const std::size_t readSize;
  bool ringOpen = false;  // closed once it has failed
  io_uring ring{};
  std::vector<char> buffers;  // readSize bytes for each read of a batch
  // Reads the kernel accepted whose completions are not yet taken. They may still write `buffers`.
  unsigned accepted = 0;
  State* nextKept = nullptr;  // see ~BatchReader
};

bool BatchReader::State::SetUpRing() {
  if (SystemCall(&SystemCalls::ringInit, static_cast<unsigned>(kBatchSize), ring) != 0)
    return false;
  bool reads = false;
  if (SystemCall(&SystemCalls::ringProbeRead, ring, reads) != 0 || !reads) {
    systemCalls.ringExit(ring);
    return false;
  }
  buffers.resize(kBatchSize * readSize);
  return true;
}

// Hands the kernel, in one call, every read whose position is not negative. Waits for them all and
// sets their results. Returns false, with no result set, where the ring fails.
bool BatchReader::State::RingRead(std::span<PositionedRead> batch) {
  const int descriptor = static_cast<int>(file.handle_);
  unsigned handed = 0;
  for (std::size_t k = 0; k < batch.size(); ++k) {
    if (batch[k].position < 0) continue;
    // The ring has a place for every read of a batch. No read stays in it after its batch.
    io_uring_sqe* entry = io_uring_get_sqe(&ring);
    io_uring_prep_read(entry, descriptor, buffers.data() + k * readSize,
                       static_cast<unsigned>(readSize),
                       static_cast<std::uint64_t>(batch[k].position));
    io_uring_sqe_set_data64(entry, k);
    ++handed;
  }
  if (handed == 0) return true;
  // The kernel may take part of a hand-over. What it took is in flight, even if a later one fails.
  while (accepted < handed) {
    unsigned submitted = 0;
    if (SystemCall(&SystemCalls::ringSubmitAndWait, ring, handed - accepted, submitted) != 0) {
      return false;
    }
    accepted += submitted;
  }
  if (!AwaitAccepted()) return false;
  io_uring_cqe* completion = nullptr;
  unsigned head;
  io_uring_for_each_cqe(&ring, head, completion) {
    const std::size_t k = io_uring_cqe_get_data64(completion);
    PositionedRead& read = batch[k];
    const int result = completion->res;  // the bytes read, or a negated errno
    read.result = result < 0 ? SystemErrorFromErrno(-result) : kSuccess;
    read.got = result < 0 ? 0 : static_cast<std::size_t>(result);
    std::memcpy(read.bytes, buffers.data() + k * readSize, read.got);
  }
  io_uring_cq_advance(&ring, handed);
  accepted = 0;
  return true;
}

// Waits until every accepted read has completed. Returns false when the wait fails.
bool BatchReader::State::AwaitAccepted() {
  return SystemCall(&SystemCalls::ringWait, ring, accepted) == 0;
}

// Closing a ring does not wait for its accepted reads. They are waited for first, because they go
// on writing into `buffers`. Where that wait fails, `accepted` and the buffers are kept.
void BatchReader::State::CloseRing() {
  if (!ringOpen) return;
  if (accepted > 0 && AwaitAccepted()) accepted = 0;
  systemCalls.ringExit(ring);
  ringOpen = false;
}

BatchReader::BatchReader(std::size_t readSize) : state_(std::make_unique<State>(readSize)) {}

// A state whose accepted reads may still land in its buffers is kept until the process ends. The
// kept states make a list through their `nextKept`, which takes no memory. A leak check does not
// count them as lost, because the list still reaches them.
BatchReader::~BatchReader() {
  static_cast<void>(Close());  // the file was only read, so its close loses nothing
  if (state_->accepted == 0) return;
  static State* kept = nullptr;
  state_->nextKept = kept;
  kept = state_.release();
}

SystemError BatchReader::OpenExisting(const LeftFile& file) {
  const SystemError result = state_->file.OpenExisting(file);
  if (result == kSuccess) state_->ringOpen = state_->SetUpRing();
  return result;
}

SystemError BatchReader::Unchanged() const { return state_->file.Unchanged(); }

SystemError BatchReader::Close() {
  state_->CloseRing();
  return state_->file.Close();
}

void BatchReader::Read(std::span<PositionedRead> batch) {
  State& state = *state_;
  if (state.ringOpen && !state.RingRead(batch)) state.CloseRing();
  for (PositionedRead& read : batch) {
    if (state.ringOpen && read.position >= 0) continue;  // the ring has read it
    read.result = state.file.ReadAt(read.position, read.bytes, state.readSize, read.got);
  }
}

}  // namespace platform
