#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

// A job that ends every process in it when its last handle closes: with this process's end at
// the latest, however that comes, so that 7-Zip cannot go on extracting into a folder whose hold
// has ended with its run.
HANDLE KillOnCloseJob() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

}  // namespace

bool RunAndWait(const ProcessInvocation& invocation) {
  HANDLE job = KillOnCloseJob();
  if (job == nullptr) return false;
  std::string buffer = invocation.commandLine;  // CreateProcessA may write into its command line
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = 0;
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job, so that nothing it starts escapes the job either.
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE,
                      NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                      &process)) {
    CloseHandle(job);
    return false;
  }
  // A program that cannot be held to the run's end (where jobs do not nest) never runs.
  const bool held = AssignProcessToJobObject(job, process.hProcess) != 0;
  if (!held) TerminateProcess(process.hProcess, 1);
  DWORD exitCode = 1;
  if (held && ResumeThread(process.hThread) != static_cast<DWORD>(-1) &&
      WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &exitCode);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(job);  // ends whatever 7-Zip left running in it
  return exitCode == 0;
}

}  // namespace platform
