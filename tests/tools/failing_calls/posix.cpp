// The POSIX table's entries, counted, and failed as the schedule says: with the errno of the
// way, or, for a short transfer, with half the bytes asked for.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

#include "failing_calls/failing_calls.h"
#include "platform/posix/system_calls.h"

namespace failing_calls {
namespace {

using platform::SystemCalls;

// The system's own entries.
const SystemCalls system = platform::systemCalls;

// Whether standard output stands for a full non-blocking pipe (HLPMAP_FULL_OUTPUT), and whether it
// is full now: until the tool waits for it, and again once a write went out.
bool fullOutput = false;
bool outputFull = false;

int WriteIntoOutput(int descriptor, const void* bytes, std::size_t size, std::size_t& written) {
  if (descriptor != STDOUT_FILENO) return system.write(descriptor, bytes, size, written);
  if (outputFull) {
    written = 0;
    return EAGAIN;
  }
  outputFull = fullOutput;
  return system.write(descriptor, bytes, size, written);
}

int WaitForOutput(int descriptor, short events) {
  const int error = system.poll(descriptor, events);
  if (error == 0 && descriptor == STDOUT_FILENO) outputFull = false;
  return error;
}

// What the counted entries pass on to: the system's own, with standard output as armed.
const SystemCalls passedOn = [] {
  SystemCalls calls = system;
  calls.write = WriteIntoOutput;
  calls.poll = WaitForOutput;
  return calls;
}();

// Only ways that fail a call outright come here: the transfers handle a short one themselves, and
// Next never gives it to an entry that passes no size.
int ErrorOf(Way way) {
  switch (way) {
    case Way::kInterrupted: return EINTR;
    case Way::kFull: return ENOSPC;
    default: return EIO;
  }
}

// The name that an argument gives, if it is one.
template <typename Argument>
std::string NameIn(const Argument& argument) {
  if constexpr (std::is_same_v<Argument, const char*>) {
    return argument != nullptr ? argument : "";
  } else {
    return "";
  }
}

// What a call acts on (failing_calls.h): the first name among its arguments; or, for a call on a
// descriptor, what the descriptor was opened on.
template <bool onDescriptor, typename First, typename... Rest>
std::string SubjectOf(const First& first, const Rest&... rest) {
  if constexpr (onDescriptor) {
    return subject::Of(first);
  } else {
    std::string name = NameIn(first);
    ((name = name.empty() ? NameIn(rest) : name), ...);
    return name;
  }
}

// The entry `Entry`, counted under `name`, failing with the errno of its way.
template <auto Entry, EntryName name, bool onDescriptor>
struct Counted;
template <typename... Parameters, int (*SystemCalls::*Entry)(Parameters...), EntryName name,
          bool onDescriptor>
struct Counted<Entry, name, onDescriptor> {
  static int Call(Parameters... arguments) {
    return CallOn(SubjectOf<onDescriptor>(arguments...), arguments...);
  }
  // As Call, for a call that acts on `subject`.
  static int CallOn(std::string subject, Parameters... arguments) {
    const Way way = Next(name.text, std::move(subject));
    // A cancel that comes as the call is made: the call itself goes as it would.
    if (way == Way::kCancelled) system.raise(SIGTERM);
    if (way != Way::kNone && way != Way::kCancelled) return ErrorOf(way);
    return (passedOn.*Entry)(arguments...);
  }
};

// An entry that moves bytes, the count of them its third parameter, counted by NextTransfer.
template <auto Entry, EntryName name, bool writes>
struct Moving;
template <typename Bytes, typename... Rest,
          int (*SystemCalls::*Entry)(int, Bytes, std::size_t, Rest...), EntryName name, bool writes>
struct Moving<Entry, name, writes> {
  static int Call(int descriptor, Bytes bytes, std::size_t size, Rest... rest) {
    const Way way = NextTransfer(name.text, subject::Of(descriptor), size, writes);
    if (way != Way::kNone) return ErrorOf(way);
    const int error = (passedOn.*Entry)(descriptor, bytes, size, rest...);
    if (error == 0 && writes) subject::Written(descriptor);
    return error;
  }
};

// Counted as the others are; the descriptor it gives is named after the file, for the calls on it.
int Open(const char* name, int flags, int& descriptor) {
  const int error = Counted<&SystemCalls::open, "open", false>::Call(name, flags, descriptor);
  if (error == 0) subject::Name(descriptor, name);
  return error;
}

// Counted as the others are, under the name of its close (failing_calls.h).
int Close(int descriptor) {
  return Counted<&SystemCalls::close, "close", true>::CallOn(subject::OfClose(descriptor),
                                                             descriptor);
}

void Exit(int status) {
  ReportCalls();
  system.exit(status);
}

// COUNTED names a call by the first name among its arguments, ON_DESCRIPTOR by its descriptor.
#define COUNTED(entry) .entry = Counted<&SystemCalls::entry, #entry, false>::Call
#define ON_DESCRIPTOR(entry) .entry = Counted<&SystemCalls::entry, #entry, true>::Call

const SystemCalls counted = {
    .open = Open,
    .close = Close,
    .read = Moving<&SystemCalls::read, "read", false>::Call,
    .pread = Moving<&SystemCalls::pread, "pread", false>::Call,
    .write = Moving<&SystemCalls::write, "write", true>::Call,
    ON_DESCRIPTOR(poll),
    ON_DESCRIPTOR(ftruncate),
    ON_DESCRIPTOR(fstat),
    COUNTED(mkdir),
    COUNTED(rename),
    COUNTED(openat),
    COUNTED(fstatat),
    COUNTED(unlinkat),
    COUNTED(fdopendir),
    COUNTED(readdir),
    .closedir = system.closedir,
    COUNTED(getcwd),
    COUNTED(chdir),
    COUNTED(realpath),
    ON_DESCRIPTOR(flock),
    COUNTED(spawn),
    COUNTED(waitpid),
    COUNTED(kill),
    COUNTED(raise),
    COUNTED(signal),
    COUNTED(sigaction),
    COUNTED(sigprocmask),
    COUNTED(sigactionOf),
    COUNTED(sigwait),
    COUNTED(sigpending),
    COUNTED(sigaltstack),
    COUNTED(getrlimit),
#if defined(__linux__)
    COUNTED(ringInit),
    COUNTED(ringProbeRead),
    COUNTED(ringSubmitAndWait),
    COUNTED(ringWait),
    .ringExit = system.ringExit,
#endif
    .exit = Exit,
};
#undef COUNTED
#undef ON_DESCRIPTOR

}  // namespace

void ArmTable() {
  fullOutput = std::getenv("HLPMAP_FULL_OUTPUT") != nullptr;
  outputFull = fullOutput;
  platform::systemCalls = counted;
  subject::Name(STDOUT_FILENO, "standard output");
  subject::Name(STDERR_FILENO, "standard error");
}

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
