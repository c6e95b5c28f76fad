// The tool with one of its system calls made to fail, for the tests only: the shipped tool has no
// such switch. HLPMAP_FAILING_CALL="N WAY" arms the failure of the N-th call, counted from 1, that
// the tool makes through its table of system calls; WAY is one of
//   error        the generic I/O error (EIO; ERROR_GEN_FAILURE on Windows)
//   interrupted  a signal came first (EINTR), which the run must not notice (POSIX). The start
//                of 7-Zip (spawn) is made once: there it is a failure.
//   full         the disk is full (a write only)
//   short        half the bytes asked for are moved (a read or a write of more than one byte)
//   nothing      the call is made with no bytes: it succeeds and moves none (a write)
// The call fails only where the way applies to it; the run goes on as the tool goes on. When the
// run ends, standard error lists the calls made, one a line after "calls:", and the one that
// failed, as "failed: N NAME WAY". A call's line is its name, and, after a tab, what it acts on
// where the call names it (namespace subject below). A call that the system never fails has an
// entry that returns nothing: it is neither counted nor listed.
// With HLPMAP_FULL_OUTPUT set (POSIX), standard output stands for a non-blocking pipe that is full
// whenever the tool writes to it unasked: a write to it fails with EAGAIN unless the tool has
// waited for it (poll) since the last write that went out. Each such failure is a call of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace failing_calls {

// kCancelled: the call is made, right after a SIGTERM to the process (POSIX).
enum class Way { kNone, kError, kInterrupted, kFull, kShort, kNothing, kCancelled };

// The name that an entry is counted under, given as a template argument:
// Counted<&SystemCalls::open, "open">. A template argument is one object for the whole run, so
// Next may keep its text by pointer.
template <std::size_t size>
struct EntryName {
  constexpr EntryName(const char (&name)[size]) { std::copy_n(name, size, text); }
  char text[size];
};

// What the test armed.
struct Schedule {
  long number = 0;
  Way way = Way::kNone;
};

// Reads the schedule from HLPMAP_FAILING_CALL, and puts the counting functions in the table's
// place; the count starts again.
void Arm();

// Counts a call of the entry, acting on `subject`; the way it fails, if it is the armed one and the
// way applies to it: to a call that moves `size` bytes, whether it `writes`, or to any other
// (`size` 0).
Way Next(const char* name, std::string subject, std::size_t size = 0, bool writes = false);

// Counts a call that moves `size` bytes, as Next does; a short transfer halves `size`, and one
// that moves nothing makes it 0: neither is a failure. The way the call fails, or kNone.
template <typename Size>
Way NextTransfer(const char* name, std::string subject, Size& size, bool writes) {
  const Way way = Next(name, std::move(subject), size, writes);
  if (way != Way::kShort && way != Way::kNothing) return way;
  size = way == Way::kShort ? size / 2 : 0;
  return Way::kNone;
}

// What a call acts on, for its line in the report: a file, folder or program by the name that the
// call gives; a descriptor or handle by the name of what it was opened on, and its close with
// ", written" once bytes went out through it (that close may lose them). A text conversion names
// its text, and a call that is given no buffer, to learn the size it needs, adds " (size)".
namespace subject {

// Names what a call gave, a descriptor or a handle, for the calls made on it later.
void Name(std::intptr_t handle, const std::string& name);
// Notes that bytes went out through it.
void Written(std::intptr_t handle);
// What it was named, or nothing.
std::string Of(std::intptr_t handle);
// The same, for its close.
std::string OfClose(std::intptr_t handle);

}  // namespace subject

// Writes the calls made, and the failure, on standard error. Called by the table's exit.
void ReportCalls();

// Each build's: puts the counting functions in the table's place.
void ArmTable();

// Each build's: writes the text on standard error, past the table.
void WriteError(const char* text, std::size_t size);

}  // namespace failing_calls
