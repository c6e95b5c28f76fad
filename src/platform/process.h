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
// (the program's path first, no shell). `madeFiles` are what it makes in the working directory.
struct ProcessInvocation {
  std::string commandLine;
  std::vector<std::string> argumentVector;
  std::vector<std::string> madeFiles;
};

// Starts the program and waits for it to end, without a time limit. It shares the console, the
// environment and the working directory. On POSIX it starts with every signal at its default and
// none blocked. Returns kSuccess only where it ended by itself with exit code 0;
// kErrorProcessAborted where it failed or was ended; the system's error where it could not be
// started (a start is made once, even when a signal interrupts it) or waited for.
// The program never outlives the run:
// - POSIX: SIGTERM, SIGINT or SIGHUP while this waits ends the program and removes its
//   `madeFiles` (never the file `keep`); this process then ends by the same signal. A signal
//   ignored from the start stays ignored; one after the wait does its default.
// - Windows: it runs in a job that ends it when this process ends.
SystemError RunAndWait(const ProcessInvocation& invocation, const FileIdentity& keep);

}  // namespace platform
