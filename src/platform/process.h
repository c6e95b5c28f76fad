// The process itself (its command line, its end, where its code was loaded), and the program
// that it starts and waits for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/call_stack.h"
#include "platform/files.h"
#include "platform/system_error.h"

namespace platform {

// The whole command line as one text on Windows. None on POSIX, whose argv is used as it is.
std::optional<std::string> RawCommandLine();

// Ends the process at once with the status as its exit code. Nothing is flushed or closed.
[[noreturn]] void EndProcess(std::int32_t status);

// The address as an offset from where the program was loaded, so that it can be looked up in the
// executable (addr2line -e hlpmap 0xOFFSET).
std::uint32_t ReportOffset(CodeAddress address);

// A program to start, in both forms: Windows takes `commandLine` whole, POSIX `argumentVector`
// (the program's path first, no shell).
struct ProcessInvocation {
  std::string commandLine;
  std::vector<std::string> argumentVector;
};

// A cancel of the run: on POSIX every signal whose default ends the process (but one ignored from
// the start, and the faults, SIGPIPE and SIGXFSZ, which the tool handles itself); on Windows
// Control-C, Control-Break and the console's close. Outside a hold a cancel ends the run as the
// system's default does; on Windows that is with STATUS_CONTROL_C_EXIT, never 0.
//
// From HoldCancels to ReleaseCancels a cancel is held back, so that the run can take away what it
// made first. RunAndWait ends its program at once on a cancel. CancelCame then says so, and
// EndCancelled ends the run as the cancel would have.
// Called once at start-up: on Windows it puts the tool's handler in place of the system's.
void InstallCancelHandler();
SystemError HoldCancels();
bool CancelCame();
[[noreturn]] void EndCancelled();
// A cancel that came after CancelCame looked ends the run here, as the system's default does.
SystemError ReleaseCancels();

// Starts the program and waits for it to end, without a time limit, while cancels are held. It
// shares the console, the environment and the working directory. On POSIX it starts with every
// signal at its default and none blocked. Returns kSuccess only where it ended by itself with exit
// code 0; kErrorProcessAborted where it failed, or was ended by a cancel; the system's error
// where it could not be started (a start is made once, even when a signal interrupts it) or
// waited for. A program that the run cannot wait for is ended first. On Windows it runs in a job
// that ends it when this process ends.
SystemError RunAndWait(const ProcessInvocation& invocation);

}  // namespace platform
