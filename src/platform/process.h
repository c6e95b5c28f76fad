// The process itself (its command line, its end, where its code was loaded), and the program
// that it starts and waits for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/call_stack.h"
#include "platform/system_error.h"

namespace platform {

// The whole command line as one text on Windows. None on POSIX, whose argv is used as it is.
std::optional<std::string> RawCommandLine();

// Ends the process at once with the status as its exit code. Nothing is flushed or closed.
[[noreturn]] void EndProcess(std::int32_t status);

// The address's offset from the program's load address, for addr2line -e hlpmap 0xOFFSET.
std::uint32_t ReportOffset(CodeAddress address);

// A program to start, in both forms. Windows takes `commandLine` whole. POSIX takes
// `argumentVector`, with the program's path first, and no shell.
struct ProcessInvocation {
  std::string commandLine;
  std::vector<std::string> argumentVector;
};

// A cancel of the run. On POSIX it is any signal whose default ends the process, but for these:
// - a signal that is ignored from the start;
// - the signals that the tool handles itself: the faults, SIGPIPE and SIGXFSZ.
// On Windows it is Control-C, Control-Break or the console's close. Outside a hold, a cancel ends
// the run the way the system's default does, on Windows with STATUS_CONTROL_C_EXIT, never 0.
//
// From HoldCancels to ReleaseCancels a cancel is held back, so that the run can first take away
// what it made. On a cancel, RunAndWait ends its program at once. CancelCame then says that a
// cancel came, and EndCancelled ends the run the way the cancel would have.
// Called once at start-up. On Windows it puts the tool's handler in place of the system's.
void InstallCancelHandler();
SystemError HoldCancels();
bool CancelCame();
[[noreturn]] void EndCancelled();
// A cancel that came after CancelCame looked ends the run here, the way the system's default does.
SystemError ReleaseCancels();

// Starts the program and waits for it to end, without a time limit, while cancels are held. The
// program shares the console, the environment and the working directory. On POSIX it starts with
// every signal at its default and none blocked. Returns:
// - kSuccess only where the program ended by itself with exit code 0;
// - kErrorProcessAborted where it failed, or a cancel ended it;
// - the system's error where it could not be started or waited for.
// A start is made once, even when a signal interrupts it. A program that the run cannot wait for
// is ended first. On Windows the program runs in a job that ends it when this process ends.
SystemError RunAndWait(const ProcessInvocation& invocation);

}  // namespace platform
