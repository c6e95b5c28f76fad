#include "platform/process.h"

#include <cstdlib>

#include "platform/win32/ansi_names.h"
#include "platform/win32/system_calls.h"

namespace platform {

// A character that the ANSI code page cannot spell becomes "?", which no Windows name holds, not
// the look-alike that GetCommandLineA would give: such an argument names no file.
std::optional<std::string> RawCommandLine() {
  const wchar_t* commandLine = L"";
  systemCalls.getCommandLineW(commandLine);
  return AnsiNameOrNone(commandLine);
}

void EndProcess(std::int32_t status) {
  systemCalls.exitProcess(static_cast<UINT>(status));
  std::abort();  // never reached: the system's exit does not return, nor may what stands for it
}

std::uint32_t ReportOffset(CodeAddress address) {
  HMODULE module = nullptr;
  SystemCall(&SystemCalls::getModuleHandleA, module);  // the program's own: never fails
  return static_cast<std::uint32_t>(address - reinterpret_cast<CodeAddress>(module));
}

namespace {

// A job that ends every process in it when its last handle closes, at the latest when this
// process ends. 7-Zip cannot then go on extracting into a folder whose hold has ended.
DWORD KillOnCloseJob(HANDLE& job) {
  DWORD error = SystemCall(&SystemCalls::createJobObjectA, job);
  if (error != ERROR_SUCCESS) return error;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  error = SystemCall(&SystemCalls::setInformationJobObject, job, limits);
  if (error != ERROR_SUCCESS) SystemCall(&SystemCalls::closeHandle, job);
  return error;
}

// Runs the suspended process in the job to its end; its exit code, 1 where it does not run.
DWORD RunInJob(HANDLE job, const PROCESS_INFORMATION& process, DWORD& exitCode) {
  exitCode = 1;
  DWORD error = SystemCall(&SystemCalls::assignProcessToJobObject, job, process.hProcess);
  // A program that cannot be held to the run's end (where jobs do not nest) never runs.
  if (error != ERROR_SUCCESS) {
    SystemCall(&SystemCalls::terminateProcess, process.hProcess, 1u);
    return error;
  }
  error = SystemCall(&SystemCalls::resumeThread, process.hThread);
  DWORD waited = 0;
  if (error == ERROR_SUCCESS) {
    error = SystemCall(&SystemCalls::waitForSingleObject, process.hProcess, waited);
  }
  if (error == ERROR_SUCCESS) {
    return SystemCall(&SystemCalls::getExitCodeProcess, process.hProcess, exitCode);
  }
  // A 7-Zip whose end the run cannot learn could go on writing after it: it is ended first.
  SystemCall(&SystemCalls::terminateProcess, process.hProcess, 1u);
  SystemCall(&SystemCalls::waitForSingleObject, process.hProcess, waited);
  return error;
}

}  // namespace

// Removes nothing: the job ends 7-Zip with the run, however it ends, and the next run in the
// folder clears what 7-Zip left.
SystemError RunAndWait(const ProcessInvocation& invocation, const FileIdentity& /*keep*/) {
  HANDLE job = nullptr;
  DWORD error = KillOnCloseJob(job);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  std::string buffer = invocation.commandLine;  // CreateProcessA may write into its command line
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job, so that nothing it starts escapes the job either.
  error =
      SystemCall(&SystemCalls::createProcessA, buffer.data(),
                 static_cast<DWORD>(NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED), startup, process);
  DWORD exitCode = 1;
  if (error == ERROR_SUCCESS) {
    error = RunInJob(job, process, exitCode);
    // The handles of a process that ran: their close changes nothing of it.
    SystemCall(&SystemCalls::closeHandle, process.hProcess);
    SystemCall(&SystemCalls::closeHandle, process.hThread);
  }
  // Ends whatever 7-Zip left running in it. Where that close fails, the job ends with the run.
  SystemCall(&SystemCalls::closeHandle, job);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  return exitCode == 0 ? kSuccess : kErrorProcessAborted;
}

}  // namespace platform
