// The read queue on Linux: the queued reads go to the kernel together through io_uring, with one
// system call for the lot, and their results are taken in the order they were queued. A read at
// a negative position never goes to the ring, which would take -1 as "the current position".
// Where the ring cannot be had (a kernel without io_uring or without its read operation, a
// seccomp profile or sysctl that refuses it, too little locked memory), each read is one pread
// when its result is taken: the same bytes and the same errors. The file is always a regular
// one: File opens no other.
#include <liburing.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/system_error.h"

namespace platform {
namespace {

// Reads handed to the kernel at once: one system call instead of 64, and 64 buffers of a name's
// read (16 KiB for 255 bytes each).
constexpr unsigned kRingReads = 64;

enum class Stage {
  kWaiting,   // queued for the ring, not handed over yet
  kInFlight,  // handed to the kernel
  kDone,      // its result has come back
  kInTurn,    // made with File::ReadAt when it is taken
};

struct Slot {
  std::int64_t position = 0;
  Stage stage = Stage::kInTurn;
  int result = 0;  // the bytes read, or a negated errno
};

}  // namespace

struct ReadQueue::State {
  explicit State(std::size_t theReadSize) : readSize(theReadSize) {}

  bool SetUpRing();
  void HandOver();
  void GiveUpRing(std::size_t fromQueued);
  char* Buffer(std::size_t index) { return buffers.data() + index * readSize; }

  File file;
  const std::size_t readSize;
  int descriptor = -1;
  bool ringOpen = false;
  bool ringInUse = false;  // false once the kernel has refused a hand-over
  io_uring ring{};
  std::array<Slot, kRingReads> slots{};
  std::vector<char> buffers;  // readSize bytes for each slot, while the ring is open
  std::size_t first = 0;      // the slot of the oldest queued read
  std::size_t count = 0;
};

bool ReadQueue::State::SetUpRing() {
  if (io_uring_queue_init(kRingReads, &ring, 0) != 0) return false;
  io_uring_probe* probe = io_uring_get_probe_ring(&ring);
  const bool reads = probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_READ);
  if (probe != nullptr) io_uring_free_probe(probe);
  if (!reads) {
    io_uring_queue_exit(&ring);
    return false;
  }
  buffers.resize(kRingReads * readSize);
  return true;
}

// Hands every waiting read to the kernel with one system call, and waits until all are back.
void ReadQueue::State::HandOver() {
  unsigned handed = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t index = (first + k) % slots.size();
    Slot& slot = slots[index];
    if (slot.stage != Stage::kWaiting) continue;
    // The ring has a place for every slot, and no read stays in it beyond this hand-over.
    io_uring_sqe* entry = io_uring_get_sqe(&ring);
    io_uring_prep_read(entry, descriptor, Buffer(index), static_cast<unsigned>(readSize),
                       static_cast<std::uint64_t>(slot.position));
    io_uring_sqe_set_data64(entry, index);
    slot.stage = Stage::kInFlight;
    ++handed;
  }
  unsigned taken = 0;  // by the kernel
  while (taken < handed) {
    const int submitted = io_uring_submit_and_wait(&ring, handed - taken);
    if (submitted == -EINTR) continue;
    if (submitted < 0) {
      // The reads the kernel did not take are made in turn; the ring is used no more, as they
      // stay in it.
      GiveUpRing(handed - taken);
      break;
    }
    taken += static_cast<unsigned>(submitted);
  }
  for (unsigned back = 0; back < taken;) {
    io_uring_cqe* completion = nullptr;
    const int waited = io_uring_wait_cqe(&ring, &completion);
    if (waited == -EINTR) continue;
    if (waited < 0) {
      // No result can be had for the reads still out: each fails with the error of the wait.
      for (Slot& slot : slots) {
        if (slot.stage == Stage::kInFlight) slot = {slot.position, Stage::kDone, waited};
      }
      ringInUse = false;
      return;
    }
    Slot& slot = slots[io_uring_cqe_get_data64(completion)];
    slot.result = completion->res;
    slot.stage = Stage::kDone;
    io_uring_cqe_seen(&ring, completion);
    ++back;
  }
}

// The last `notTaken` reads handed over, in queue order, are the ones the kernel did not take.
void ReadQueue::State::GiveUpRing(std::size_t notTaken) {
  ringInUse = false;
  for (std::size_t k = count; k > 0 && notTaken > 0; --k) {
    Slot& slot = slots[(first + k - 1) % slots.size()];
    if (slot.stage != Stage::kInFlight) continue;
    slot.stage = Stage::kInTurn;
    --notTaken;
  }
}

ReadQueue::ReadQueue(std::size_t readSize) : state_(std::make_unique<State>(readSize)) {}

ReadQueue::~ReadQueue() { Close(); }

SystemError ReadQueue::OpenExisting(const char* name) {
  State& state = *state_;
  const SystemError result = state.file.OpenExisting(name);
  if (result != kSuccess) return result;
  state.descriptor = static_cast<int>(state.file.handle_);
  state.ringOpen = state.ringInUse = state.SetUpRing();
  return kSuccess;
}

SystemError ReadQueue::Unchanged() const { return state_->file.Unchanged(); }

void ReadQueue::Close() {
  State& state = *state_;
  if (state.ringOpen) io_uring_queue_exit(&state.ring);
  state.ringOpen = state.ringInUse = false;
  state.file.Close();
}

std::size_t ReadQueue::Capacity() const { return state_->ringOpen ? kRingReads : 1; }

void ReadQueue::Add(std::int64_t position) {
  State& state = *state_;
  Slot& slot = state.slots[(state.first + state.count) % state.slots.size()];
  slot.position = position;
  slot.stage = state.ringInUse && position >= 0 ? Stage::kWaiting : Stage::kInTurn;
  ++state.count;
}

SystemError ReadQueue::Take(void* buffer, std::size_t& got) {
  State& state = *state_;
  const std::size_t index = state.first;
  if (state.slots[index].stage == Stage::kWaiting) state.HandOver();
  const Slot slot = state.slots[index];
  state.first = (state.first + 1) % state.slots.size();
  --state.count;
  got = 0;
  if (slot.stage == Stage::kInTurn) {
    return state.file.ReadAt(slot.position, buffer, state.readSize, got);
  }
  if (slot.result < 0) return SystemErrorFromErrno(-slot.result);
  got = static_cast<std::size_t>(slot.result);
  std::memcpy(buffer, state.Buffer(index), got);
  return kSuccess;
}

}  // namespace platform
