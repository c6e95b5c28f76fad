// A program that the run starts, and waits for.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system_error.h"

namespace platform {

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
