// The converter when a system call of its reads fails. On Linux the unit tests are linked with
// -Wl,--wrap for read (the forward reads of "#IVB"), pread (a name read on its own) and liburing's
// wait for completions, so that the tool's calls of them come to the __wrap_ functions here first,
// as SQLite's tests reach its system calls through its table of them. Each call is counted and
// passes through, unless a test has armed the failure of its kind: then that call fails with EIO.
#include <liburing.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>

#include "converter_fixture.h"

namespace {

enum Call { kRead, kPread, kRingWait, kCallKinds };

// For each kind of call: how many were made, and which one, counted from 1, fails (0: none).
std::array<int, kCallKinds> made{};
std::array<int, kCallKinds> failing{};

bool Fails(Call call) { return ++made[call] == failing[call]; }

// Arms the failures, and counts the calls from 0, while it lives.
class FailingCalls {
 public:
  explicit FailingCalls(std::array<int, kCallKinds> failures) {
    made = {};
    failing = failures;
  }
  FailingCalls(const FailingCalls&) = delete;
  FailingCalls& operator=(const FailingCalls&) = delete;
  ~FailingCalls() { failing = {}; }

  int Made(Call call) const { return made[call]; }
};

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// EIO has no Windows code of its own: the error table reports it by its number.
const std::string kReadError = "Unknown Run-Time error : 10005";
const std::string kNegativeSeek = "Unknown Run-Time error : 131";

// A pair of `records` records, numbered from 0, each naming "NAME" but the one at `zeroAt`,
// whose name offset is 0; and the lines of the records before `linesBefore`.
struct Pair {
  std::string ivb;
  std::string lines;
};
Pair MakePair(std::size_t records, std::size_t zeroAt, std::size_t linesBefore) {
  Pair pair{kHeader, ""};
  for (std::size_t k = 0; k < records; ++k) {
    pair.ivb += Record(static_cast<std::uint32_t>(k), k == zeroAt ? 0 : 1);
    if (k < linesBefore) pair.lines += "#define NAME\t" + std::to_string(k) + "\r\n";
  }
  return pair;
}
const std::string kPool("\0NAME\0", 6);

// Runs the converter: the message of the error that ends it, or nothing when it succeeds.
std::string ConversionError() {
  CaptureConsole();
  std::string message;
  try {
    ConvertContextMap();
  } catch (const RaisedError& raised) {
    message = raised.error->Message();
  }
  CapturedConsole();
  return message;
}

}  // namespace

extern "C" {
ssize_t __real_read(int descriptor, void* buffer, size_t size);
ssize_t __real_pread(int descriptor, void* buffer, size_t size, off_t position);
int __real___io_uring_get_cqe(io_uring* ring, io_uring_cqe** completion, unsigned submit,
                              unsigned waitCount, sigset_t* signals);

ssize_t __wrap_read(int descriptor, void* buffer, size_t size) {
  if (!Fails(kRead)) return __real_read(descriptor, buffer, size);
  errno = EIO;
  return -1;
}

ssize_t __wrap_pread(int descriptor, void* buffer, size_t size, off_t position) {
  if (!Fails(kPread)) return __real_pread(descriptor, buffer, size, position);
  errno = EIO;
  return -1;
}

int __wrap___io_uring_get_cqe(io_uring* ring, io_uring_cqe** completion, unsigned submit,
                              unsigned waitCount, sigset_t* signals) {
  if (!Fails(kRingWait)) {
    return __real___io_uring_get_cqe(ring, completion, submit, waitCount, signals);
  }
  return -EIO;
}
}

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
      {"the read of the header", 1, kNone, kReadError, 0},
      {"the second block", 2, kNone, kReadError, 8191},
      {"the second block, after a name offset of 0 in its batch", 2, 8150, kNegativeSeek, 8150},
      {"the second block, in the record of a name offset of 0", 2, 8191, kReadError, 8191},
  };
  for (const Case& test : cases) {
    const Pair pair = MakePair(9000, test.zeroAt, test.linesBefore);
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    FailingCalls calls({test.failingRead, 0, 0});
    EXPECT_EQ(ConversionError(), test.message) << test.what;
    // Thousands of lines: their size tells how many, without showing them.
    const std::string map = Get("MAP.H");
    EXPECT_EQ(map.size(), HandedOver(pair.lines).size()) << test.what;
    EXPECT_TRUE(map == HandedOver(pair.lines)) << test.what;
    EXPECT_TRUE(Get("#IVB") == pair.ivb) << test.what;
    EXPECT_EQ(Get("#STRINGS"), kPool) << test.what;
    folder_.Empty();
  }
}

// A ring whose wait fails is used no more: its batch and every later one are read with pread, with
// the same bytes, and errors raised at their records. Where the system gives the converter no ring
// (tests/tools/no_io_uring), every name is a pread anyway, with the same outcome.
TEST_F(ConverterTest, AFailedRingWaitLeavesTheNamesToPread) {
  Put("#IVB", kHeader + Record(1, 1));
  Put("#STRINGS", kPool);
  // Whether the converter reads the names through a ring here: then it makes no pread.
  const bool ring = [] {
    FailingCalls calls({0, 0, 0});
    ConversionError();
    return calls.Made(kPread) == 0;
  }();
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
      {"the first wait, then the pread of the third name", 1, 3, kNone, kReadError, 2, 64},
  };
  for (const Case& test : cases) {
    const Pair pair = MakePair(200, test.zeroAt, test.linesBefore);
    Put("#IVB", pair.ivb);
    Put("#STRINGS", kPool);
    FailingCalls calls({0, test.failingPread, test.failingWait});
    EXPECT_EQ(ConversionError(), test.message) << test.what;
    EXPECT_EQ(Get("MAP.H"), test.message.empty() ? pair.lines : HandedOver(pair.lines))
        << test.what;
    if (ring) {
      EXPECT_EQ(calls.Made(kRingWait), test.failingWait) << test.what;
      EXPECT_EQ(calls.Made(kPread), test.preadsWithRing) << test.what;
    }
    folder_.Empty();
  }
}
