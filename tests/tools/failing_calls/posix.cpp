// The POSIX table's entries, counted, and failed as the schedule says: with the errno of the
// way, or, for a short transfer, with half the bytes asked for.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "failing_calls/failing_calls.h"
#include "platform/posix/system_calls.h"

namespace failing_calls {
namespace {

using platform::SystemCalls;

// The system's own entries, which the counted ones pass on to.
const SystemCalls system = platform::systemCalls;

// Only ways that fail a call outright come here: the transfers handle a short one themselves, and
// Next never gives it to an entry that passes no size.
int ErrorOf(Way way) {
  switch (way) {
    case Way::kInterrupted: return EINTR;
    case Way::kFull: return ENOSPC;
    default: return EIO;
  }
}

// The entry `Entry`, counted under `name`, failing with the errno of its way.
template <auto Entry, const char* name>
struct Counted;
// Matching the entry's member pointer deduces its parameter types, so Call gets the very signature
// that the table's field needs, references included.
template <typename... Parameters, int (*SystemCalls::*Entry)(Parameters...), const char* name>
struct Counted<Entry, name> {
  static int Call(Parameters... arguments) {
    const Way way = Next(name);
    // The system is not called at all, so a failed close leaves its descriptor open, and outputs
    // stay as the caller set them.
    if (way != Way::kNone) return ErrorOf(way);
    return (system.*Entry)(arguments...);
  }
};

// The entries that move bytes: a short transfer moves half of them.
template <const char* name>
int Read(int descriptor, void* buffer, std::size_t size, std::size_t& got) {
  // The size lets a short read apply. Without the write mark, "full" does not apply here, and the
  // read goes through whole.
  const Way way = Next(name, size);
  if (way == Way::kShort)
    size /= 2;
  else if (way != Way::kNone)
    return ErrorOf(way);
  // A short read is a real one that succeeds: asked for 4096 bytes, it fetches at most 2048 and
  // sets got to what came, so the caller has to ask again for the rest.
  return system.read(descriptor, buffer, size, got);
}

template <const char* name>
int Pread(int descriptor, void* buffer, std::size_t size, off_t position, std::size_t& got) {
  // Only the size is halved; the position stays, so the bytes that come are the first half of the
  // range asked for.
  const Way way = Next(name, size);
  if (way == Way::kShort)
    size /= 2;
  else if (way != Way::kNone)
    return ErrorOf(way);
  return system.pread(descriptor, buffer, size, position, got);
}

template <const char* name>
int Write(int descriptor, const void* bytes, std::size_t size, std::size_t& written) {
  // The true marks a write, the one kind of call to which "full" applies.
  const Way way = Next(name, size, true);
  if (way == Way::kShort)
    size /= 2;
  else if (way != Way::kNone)
    return ErrorOf(way);
  // After a short write of 5 bytes, 2 are handed to the system and written tells how many it took;
  // the caller still owes the others.
  return system.write(descriptor, bytes, size, written);
}

// Not counted and never failed, so a schedule cannot keep the run from ending.
void Exit(int status) {
  // Has to come before the exit, after which nothing of the process runs.
  ReportCalls();
  system.exit(status);
}

#define NAMED(entry) constexpr char entry##Name[] = #entry;
// A string literal cannot be a template argument, so each name is an array of its own: NAMED(open)
// makes openName, holding "open", the word the report prints.
NAMED(open)
NAMED(close) NAMED(read) NAMED(pread) NAMED(write) NAMED(ftruncate) NAMED(stat) NAMED(fstat)
    NAMED(unlink) NAMED(getcwd) NAMED(chdir) NAMED(realpath) NAMED(flock) NAMED(spawn)
        NAMED(waitpid) NAMED(kill) NAMED(signal) NAMED(sigaction) NAMED(sigaltstack)
            NAMED(getrlimit)
#if defined(__linux__)
                NAMED(ringInit) NAMED(ringProbeRead) NAMED(ringSubmitAndWait) NAMED(ringWait)
                    NAMED(ringExit)
#endif
#undef NAMED

#define COUNTED(entry) .entry = Counted<&SystemCalls::entry, entry##Name>::Call

                        const SystemCalls counted = {
                            COUNTED(open),
                            COUNTED(close),
                            .read = Read<readName>,
                            .pread = Pread<preadName>,
                            .write = Write<writeName>,
                            COUNTED(ftruncate),
                            COUNTED(stat),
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

// Replaces the whole table at once. The system's entries were copied out before, so a counted
// entry passes on to the real one and not to itself.
void ArmTable() { platform::systemCalls = counted; }

void WriteError(const char* text, std::size_t size) {
  std::size_t written = 0;
  // Goes on after a partial write, and gives up at an error or when nothing was taken, so it
  // cannot loop for ever. Using the saved entry keeps the report out of the count.
  while (size > 0 && system.write(STDERR_FILENO, text, size, written) == 0 && written > 0) {
    text += written;
    size -= written;
  }
}

}  // namespace failing_calls
