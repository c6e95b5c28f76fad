// The POSIX table's entries, counted, and failed as the schedule says: with the errno of the
// way, or, for a short transfer, with half the bytes asked for.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "failing_calls/failing_calls.h"
#include "platform/posix/system_calls.h"

namespace failing_calls {
namespace {

using platform::SystemCalls;

// The system's own entries, which the counted ones pass on to.
const SystemCalls system = platform::systemCalls;

int ErrorOf(Way way) {
  switch (way) {
    case Way::kInterrupted: return EINTR;
    case Way::kFull: return ENOSPC;
    default: return EIO;
  }
}

// The entry `Entry`, counted under `name`, failing with the errno of its way.
template <auto Entry, EntryName name>
struct Counted;
template <typename... Parameters, int (*SystemCalls::*Entry)(Parameters...), EntryName name>
struct Counted<Entry, name> {
  static int Call(Parameters... arguments) {
    const Way way = Next(name.text);
    if (way != Way::kNone) return ErrorOf(way);
    return (system.*Entry)(arguments...);
  }
};

// An entry that moves bytes, the count of them its third parameter, counted by NextTransfer.
template <auto Entry, EntryName name, bool writes>
struct Moving;
template <typename Bytes, typename... Rest,
          int (*SystemCalls::*Entry)(int, Bytes, std::size_t, Rest...), EntryName name, bool writes>
struct Moving<Entry, name, writes> {
  static int Call(int descriptor, Bytes bytes, std::size_t size, Rest... rest) {
    const Way way = NextTransfer(name.text, size, writes);
    if (way != Way::kNone) return ErrorOf(way);
    return (system.*Entry)(descriptor, bytes, size, rest...);
  }
};

void Exit(int status) {
  ReportCalls();
  system.exit(status);
}

#define COUNTED(entry) .entry = Counted<&SystemCalls::entry, #entry>::Call

const SystemCalls counted = {
    COUNTED(open),
    COUNTED(close),
    .read = Moving<&SystemCalls::read, "read", false>::Call,
    .pread = Moving<&SystemCalls::pread, "pread", false>::Call,
    .write = Moving<&SystemCalls::write, "write", true>::Call,
    COUNTED(ftruncate),
    COUNTED(stat),
    COUNTED(lstat),
    COUNTED(fstat),
    COUNTED(unlink),
    COUNTED(getcwd),
    COUNTED(chdir),
    COUNTED(realpath),
    COUNTED(flock),
    COUNTED(spawn),
    COUNTED(waitpid),
    COUNTED(kill),
    COUNTED(signal),
    COUNTED(sigaction),
    COUNTED(sigaltstack),
    COUNTED(getrlimit),
#if defined(__linux__)
    COUNTED(ringInit),
    COUNTED(ringProbeRead),
    COUNTED(ringSubmitAndWait),
    COUNTED(ringWait),
    COUNTED(ringExit),
#endif
    .exit = Exit,
};
#undef COUNTED

}  // namespace

void ArmTable() { platform::systemCalls = counted; }

void WriteError(const char* text, std::size_t size) {
  std::size_t written = 0;
  while (size > 0 && system.write(STDERR_FILENO, text, size, written) == 0 && written > 0) {
    text += written;
    size -= written;
  }
}

}  // namespace failing_calls
