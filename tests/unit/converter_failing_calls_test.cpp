// The converter when a system call of its reads fails. The tests put functions of their own in
// the tool's table of system calls for read (the forward reads of "#IVB"), pread (a name read on
// its own), the ring's hand-over, its wait for completions and its close, close (counted for
// "MAP.H" alone) and ftruncate (the cut of the map). Each call is counted and passes on to the system's, unless a test has armed the
// failure of its kind: then that call fails with EIO (a hand-over, as the kernel fails one, after
// it has taken part of the reads).
// A test may also arm a change to the files, as another process makes one, before a read; and
// the writes of "MAP.H" fail at a file-size limit, as `ulimit -f` sets one, with no seam at all.
#include <liburing.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "converter_fixture.h"
#include "platform/posix/system_calls.h"

namespace {

enum Call { kRead, kPread, kRingSubmit, kRingWait, kMapClose, kFtruncate, kCallKinds };

// For each kind of call: how many were made, and which fail: from the first, counted from 1 (0:
// none), so many in a row. And a change that another process makes to the files, just before the
// read of "#IVB" of that number.
std::array<int, kCallKinds> made{};
std::array<int, kCallKinds> firstFailing{};
std::array<int, kCallKinds> failingInARow{};
int changeBeforeRead = 0;
std::function<void()> change;

// Where the reads handed to the ring land: from the lowest buffer that its entries name to the
// end of the highest, all within the reader's memory for them.
std::uintptr_t ringMemoryBegin = 0;
std::uintptr_t ringMemoryEnd = 0;

// The most completions that the ring held, not taken, at a hand-over or at its close.
unsigned completionsLeft = 0;

void NoteCompletionsLeft(io_uring& ring) {
  completionsLeft = std::max(completionsLeft, io_uring_cq_ready(&ring));
}

void NoteRingMemory(const io_uring& ring) {
  for (unsigned k = 0; k < ring.sq.ring_entries; ++k) {
    const io_uring_sqe& entry = ring.sq.sqes[k];
    if (entry.opcode != IORING_OP_READ) continue;
    if (ringMemoryBegin == 0 || entry.addr < ringMemoryBegin) ringMemoryBegin = entry.addr;
    ringMemoryEnd = std::max<std::uintptr_t>(ringMemoryEnd, entry.addr + entry.len);
  }
}

// Reads that the kernel accepted, completing only now, after the reader is gone: they write into
// the memory that they were given, which must still be the reader's (a sanitized build reports a
// write into memory that was freed).
void LandLate() {
  std::memset(reinterpret_cast<void*>(ringMemoryBegin), 'L', ringMemoryEnd - ringMemoryBegin);
}

bool Fails(Call call) {
  const int number = ++made[call];
  if (call == kRead && number == changeBeforeRead) change();
  return firstFailing[call] != 0 && number >= firstFailing[call] &&
         number < firstFailing[call] + failingInARow[call];
}

// Whether the descriptor is open on "MAP.H".
bool OnMap(int descriptor) {
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  std::array<char, 4096> target{};
  const ssize_t size = readlink(link.c_str(), target.data(), target.size());
  return size > 0 &&
         std::string_view(target.data(), static_cast<std::size_t>(size)).ends_with("/MAP.H");
}

// The system's own calls, which the tests' calls pass on to.
const platform::SystemCalls system = platform::systemCalls;

int Read(int descriptor, void* buffer, std::size_t size, std::size_t& got) {
  if (Fails(kRead)) return EIO;
  return system.read(descriptor, buffer, size, got);
}

int Pread(int descriptor, void* buffer, std::size_t size, off_t position, std::size_t& got) {
  if (Fails(kPread)) return EIO;
  return system.pread(descriptor, buffer, size, position, got);
}

int RingWait(io_uring& ring, unsigned count) {
  if (Fails(kRingWait)) return EIO;
  return system.ringWait(ring, count);
}

// A hand-over that fails is one that the kernel stops short, at a read it cannot take: it takes
// the first half of the reads and reports that many, or fails when that is none. The rest stay
// for the next hand-over.
int RingSubmitAndWait(io_uring& ring, unsigned waitCount, unsigned& submitted) {
  NoteRingMemory(ring);
  NoteCompletionsLeft(ring);
  if (!Fails(kRingSubmit)) return system.ringSubmitAndWait(ring, waitCount, submitted);
  const unsigned given = ring.sq.sqe_tail - *ring.sq.khead;
  const unsigned taken = given / 2;
  if (taken == 0) return EIO;
  ring.sq.sqe_tail -= given - taken;
  const int error = system.ringSubmitAndWait(ring, 0, submitted);
  ring.sq.sqe_tail += given - taken;
  return error;
}

void RingExit(io_uring& ring) {
  NoteCompletionsLeft(ring);
  system.ringExit(ring);
}

// A close that fails has closed the descriptor all the same, as the system's does.
int Close(int descriptor) {
  const bool fails = OnMap(descriptor) && Fails(kMapClose);
  const int error = system.close(descriptor);
  return fails ? EIO : error;
}

int Ftruncate(int descriptor, off_t size) {
  if (Fails(kFtruncate)) return EIO;
  return system.ftruncate(descriptor, size);
}

// Counts the calls from 0, and arms what its calls say, while it lives.
class FailingCalls {
 public:
  FailingCalls() {
    made = {};
    ringMemoryBegin = 0;
    ringMemoryEnd = 0;
    completionsLeft = 0;
    platform::systemCalls.read = Read;
    platform::systemCalls.pread = Pread;
    platform::systemCalls.ringWait = RingWait;
    platform::systemCalls.ringSubmitAndWait = RingSubmitAndWait;
    platform::systemCalls.ringExit = RingExit;
    platform::systemCalls.close = Close;
    platform::systemCalls.ftruncate = Ftruncate;
  }
  FailingCalls(const FailingCalls&) = delete;
  FailingCalls& operator=(const FailingCalls&) = delete;
  ~FailingCalls() {
    platform::systemCalls = system;
    firstFailing = {};
    changeBeforeRead = 0;
    change = nullptr;
  }

  // The call of that number fails, and so do the `inARow` - 1 after it; a number, or an
  // `inARow`, of 0 arms none.
  FailingCalls& Fail(Call call, int number, int inARow = 1) {
    firstFailing[call] = number;
    failingInARow[call] = inARow;
    return *this;
  }
  FailingCalls& ChangeBeforeRead(int number, std::function<void()> theChange) {
    changeBeforeRead = number;
    change = std::move(theChange);
    return *this;
  }

  int Made(Call call) const { return made[call]; }
  unsigned CompletionsLeft() const { return completionsLeft; }
};

// A limit on the size of the files that this process writes, while it lives. SIGXFSZ is ignored,
// as the tool ignores it: a write beyond the limit writes what fits and then fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  rlimit previous_{};
  void (*handler_)(int);
};

// As an `inARow`: every call from the first that fails.
constexpr int kFromThenOn = std::numeric_limits<int>::max() / 2;
// EIO has no Windows code of its own: the error table reports it by its number.
const std::string kIoError = "Exception : Unknown Run-Time error : 10005";
const std::string kNegativeSeek = "Exception : Unknown Run-Time error : 131";

// Whether the converter reads the names of a pair through a ring: then it makes no pread.
bool ReadsThroughARing() {
  ConverterTest::Put("#IVB", kHeader + Record(1, 1));
  ConverterTest::Put("#STRINGS", kPool);
  FailingCalls calls;
  ConverterTest::Convert();
  return calls.Made(kPread) == 0;
}

}  // namespace

// "#IVB" is read in 64 KiB blocks: the first holds the header, records 0 to 8190 and 4 bytes of
// record 8191. A failed read is raised after the lines of the records before it, and after the
// error of a name before it; the records of the batch it cuts are read no further.
TEST_F(ConverterTest, AFailedReadOfIvbIsRaisedAfterTheRecordsBeforeIt) {
  struct Case {
    const char* what;
    int failingRead;
    std::size_t zeroAt;
    std::string message;
    std::size_t linesBefore;
  };
  const Case cases[] = {
      {"the read of the header", 1, kNone, kIoError, 0},
      {"the second block", 2, kNone, kIoError, 8191},
      {"the second block, after a name offset of 0 in its batch", 2, 8150, kNegativeSeek, 8150},
      {"the second block, in the record of a name offset of 0", 2, 8191, kIoError, 8191},
  };
  for (const Case& test : cases) {
    const Pair pair = MakePair(9000, test.zeroAt, test.linesBefore);
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    FailingCalls calls;
    calls.Fail(kRead, test.failingRead);
    EXPECT_EQ(Convert(), (Conversion{kStartedLog, test.message})) << test.what;
    // Thousands of lines: their size tells how many, without showing them.
    const std::string map = Get("MAP.H");
    EXPECT_EQ(map.size(), HandedOver(pair.lines).size()) << test.what;
    EXPECT_TRUE(map == HandedOver(pair.lines)) << test.what;
    EXPECT_TRUE(Get("#IVB") == pair.ivb) << test.what;
    EXPECT_EQ(Get("#STRINGS"), kPool) << test.what;
    folder_.Empty();
  }
}

// Each batch takes every completion of its reads from the ring: none is left for the next batch to
// take for its own, nor at the ring's close.
TEST_F(ConverterTest, EachBatchTakesAllItsCompletions) {
  const bool ring = ReadsThroughARing();
  // Four batches: three of 64 names and one of 8.
  const Pair pair = MakePair(200, kNone, 200);
  Put("#IVB", pair.ivb);
  Put("#STRINGS", kPool);
  FailingCalls calls;
  EXPECT_EQ(Convert(), kConverted);
  EXPECT_EQ(Get("MAP.H"), pair.lines);
  if (ring) {
    EXPECT_EQ(calls.Made(kRingSubmit), 4);
    EXPECT_EQ(calls.CompletionsLeft(), 0u);
  }
}

// A ring whose wait fails is used no more: its batch and every later one are read with pread, with
// the same bytes, and errors raised at their records. Where the system gives the converter no ring
// (tests/tools/no_io_uring), every name is a pread anyway, with the same outcome.
TEST_F(ConverterTest, AFailedRingWaitLeavesTheNamesToPread) {
  const bool ring = ReadsThroughARing();
  struct Case {
    const char* what;
    int failingWait;
    int failingPread;
    std::size_t zeroAt;
    std::string message;  // empty when the run succeeds
    std::size_t linesBefore;
    int preadsWithRing;
  };
  const Case cases[] = {
      {"the first wait", 1, 0, kNone, "", 200, 200},
      {"the second wait, with a name offset of 0 in its batch", 2, 0, 100, kNegativeSeek, 100, 63},
      {"the first wait, then the pread of the third name", 1, 3, kNone, kIoError, 2, 64},
  };
  for (const Case& test : cases) {
    const Pair pair = MakePair(200, test.zeroAt, test.linesBefore);
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    FailingCalls calls;
    calls.Fail(kPread, test.failingPread).Fail(kRingWait, test.failingWait);
    EXPECT_EQ(Convert().error, test.message) << test.what;
    EXPECT_EQ(Get("MAP.H"), test.message.empty() ? pair.lines : HandedOver(pair.lines))
        << test.what;
    if (ring) {
      // The failed wait, and one for the reads of its batch before the ring closes.
      EXPECT_EQ(calls.Made(kRingWait), test.failingWait + 1) << test.what;
      EXPECT_EQ(calls.Made(kPread), test.preadsWithRing) << test.what;
    }
    folder_.Empty();
  }
}

// An input that another process changes while the converter reads it gives a map that is not the
// help file's. The change is found before the map's last, partial block goes out: the run ends
// with Access denied after the done line, the map holds the whole blocks handed over before, and
// the pair stays for a look.
TEST_F(ConverterTest, AnInputChangedDuringTheConversionLeavesNoPartialBlock) {
  const Pair pair = MakePair(9000, kNone, 9000);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string strings;  // what "#STRINGS" holds afterwards
  };
  const Case cases[] = {
      {"#STRINGS grown",
       [] { std::ofstream("#STRINGS", std::ios::binary | std::ios::app) << "more"; },
       kPool + "more"},
      {"#IVB replaced by a copy",
       [] {
         fs::copy_file("#IVB", "copy");
         fs::rename("copy", "#IVB");
       },
       kPool},
  };
  for (const Case& test : cases) {
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    // The second read of "#IVB", of its second 64 KiB block, comes after some 400 blocks of the
    // map have gone out.
    FailingCalls calls;
    calls.ChangeBeforeRead(2, test.change);
    EXPECT_EQ(Convert(), (Conversion{kDoneLog, "EInOutError : Access denied"})) << test.what;
    const std::string map = Get("MAP.H");
    EXPECT_EQ(map.size(), HandedOver(pair.lines).size()) << test.what;
    EXPECT_TRUE(map == HandedOver(pair.lines)) << test.what;
    EXPECT_TRUE(Get("#IVB") == pair.ivb) << test.what;
    EXPECT_EQ(Get("#STRINGS"), test.strings) << test.what;
    folder_.Empty();
  }
}

// A write of the map that fails part way is cut back to the blocks handed over before it, so that
// the map is a whole number of 256-byte blocks after the fatal report, and the pair stays. A map
// that cannot be cut goes.
TEST_F(ConverterTest, AMapWriteThatFailsPartWayIsCutBackToWholeBlocks) {
  // 600 lines, 10,690 bytes: 41 whole blocks and a last, partial one of 194 bytes.
  const Pair pair = MakePair(600, kNone, 600);
  ASSERT_EQ(pair.lines.size(), 10690u);
  struct Case {
    const char* what;
    rlim_t limit;
    bool cutFails;
    std::optional<std::size_t> mapSize;  // none: no map is left
  };
  const Case cases[] = {
      {"a block handed over when full", 5000, false, 4864},
      {"the last, partial block", 10600, false, 10496},
      {"a cut that fails", 5000, true, std::nullopt},
  };
  for (const Case& test : cases) {
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    Conversion conversion;
    {
      FailingCalls calls;
      calls.Fail(kFtruncate, test.cutFails ? 1 : 0);
      FileSizeLimit limit(test.limit);
      conversion = Convert();
      EXPECT_EQ(calls.Made(kFtruncate), 1) << test.what;
    }
    EXPECT_EQ(conversion.error, "EInOutError : Disk Full") << test.what;
    const std::optional<std::string> map = Snapshot("MAP.H");
    EXPECT_EQ(map.has_value(), test.mapSize.has_value()) << test.what;
    if (map && test.mapSize) {
      EXPECT_EQ(map->size(), *test.mapSize) << test.what;
      EXPECT_TRUE(*map == pair.lines.substr(0, *test.mapSize)) << test.what;
    }
    EXPECT_EQ(Get("#IVB"), pair.ivb) << test.what;
    EXPECT_EQ(Get("#STRINGS"), kPool) << test.what;
    folder_.Empty();
  }
}

// A close of the map that fails, as one may where the system writes the data late, is raised
// after the done line, and the pair stays.
TEST_F(ConverterTest, AFailedCloseOfTheMapIsRaised) {
  const Pair pair = MakePair(200, kNone, 200);
  Put("#IVB", pair.ivb);
  Put("#STRINGS", kPool);
  FailingCalls calls;
  calls.Fail(kMapClose, 1);
  EXPECT_EQ(Convert(), (Conversion{kDoneLog, kIoError}));
  EXPECT_EQ(calls.Made(kMapClose), 1);
  EXPECT_EQ(Get("#IVB"), pair.ivb);
  EXPECT_EQ(Get("#STRINGS"), kPool);
}

// Reads that the kernel accepted write into the ring's buffers until they complete, and closing
// the ring does not wait for them. A ring that fails with reads accepted (at a wait, or at a
// submission that the kernel took in part) waits for them before it closes; when that wait fails
// too, nothing tells when they end, and the buffers outlive the reader. Either way the names are
// read with pread, and the map is the same.
TEST_F(ConverterTest, ReadsTheKernelAcceptedAreWaitedForOrTheirBuffersKept) {
  const bool ring = ReadsThroughARing();
  struct Case {
    const char* what;
    int failingSubmissions;  // from the first, in a row
    int failingWaits;        // from the first, in a row
    int waits;               // with a ring: the waits made
    int preads;              // with a ring: the preads made
    bool kept;               // with a ring: whether the buffers outlive the reader
  };
  const Case cases[] = {
      {"a failed wait, then one for the reads", 0, 1, 2, 200, false},
      {"a failed wait, and a failed wait for the reads", 0, 2, 2, 200, true},
      {"a submission taken in part, then the rest", 1, 0, 4, 0, false},
      {"a submission taken in part, then refused", kFromThenOn, 0, 1, 200, false},
      {"a submission taken in part, then refused, and a failed wait for the reads", kFromThenOn, 1,
       1, 200, true},
  };
  for (const Case& test : cases) {
    const Pair pair = MakePair(200, kNone, 200);
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    FailingCalls calls;
    calls.Fail(kRingSubmit, 1, test.failingSubmissions).Fail(kRingWait, 1, test.failingWaits);
    EXPECT_EQ(Convert(), kConverted) << test.what;
    EXPECT_EQ(Get("MAP.H"), pair.lines) << test.what;
    if (ring) {
      EXPECT_EQ(calls.Made(kRingWait), test.waits) << test.what;
      EXPECT_EQ(calls.Made(kPread), test.preads) << test.what;
      if (test.kept) LandLate();
    }
    folder_.Empty();
  }
}
