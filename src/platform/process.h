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

// The whole command line as one text, where the system hands it over so (Windows). Nothing where
// the arguments arrive split (POSIX): argv is then used as it is.
std::optional<std::string> RawCommandLine();

// Ends the process at once with the status as its exit code. Nothing is flushed or closed.
[[noreturn]] void EndProcess(std::int32_t status);

// The address as an offset from where the program was loaded, so that it can be looked up in the
// executable (addr2line -e hlpmap 0xOFFSET).
std::uint32_t ReportOffset(CodeAddress address);

// A program to start, in both forms. Windows hands `commandLine` over whole. POSIX passes
// `argumentVector`, the program's path first, without a shell. Each system takes the one it needs.
// `madeFiles` names what the program makes in the working directory.
struct ProcessInvocation {
  std::string commandLine;
  std::vector<std::string> argumentVector;
  std::vector<std::string> madeFiles;
};

// Starts the program and waits for it to end, without a time limit. The program shares the
// console, the environment and the working directory. On POSIX it starts with every signal at its
// default and none blocked, whatever this process has set or inherited. Returns:
// - kSuccess only where it ended by itself with exit code 0;
// - kErrorProcessAborted where it failed, or was ended from outside;
// - the system's error where it could not be started or waited for.
// A start is made once: one that a signal interrupts is a program that could not be started.
// The program never outlives the run:
// - POSIX: SIGTERM, SIGINT or SIGHUP while this waits ends the program where it still runs. This
//   waits for it, removes its `madeFiles` (RemoveFile, never the file `keep`), and then ends this
//   process by the same signal. A signal that this process ignored from its start stays ignored.
//   One that comes once this has returned does what the signal does by default.
// - Windows: it runs in a job that ends it when this process ends.
SystemError RunAndWait(const ProcessInvocation& invocation, const FileIdentity& keep);

}  // namespace platform
