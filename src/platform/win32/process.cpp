#include "platform/process.h"

#include <atomic>
#include <cstdlib>

#include "platform/win32/ansi_names.h"
#include "platform/win32/system_calls.h"

namespace platform {

// A character that the ANSI code page cannot spell becomes "?". GetCommandLineA would give a
// look-alike in its place. No Windows name holds a "?", so such an argument names no file.
std::optional<std::string> RawCommandLine() {
  const wchar_t* commandLine = L"";
  systemCalls.getCommandLineW(commandLine);
  return AnsiNameOrNone(commandLine);
}

void EndProcess(std::int32_t status) {
  systemCalls.exitProcess(static_cast<UINT>(status));
  std::abort();  // never reached, because exit does not return, nor may a test's stand-in
}

std::uint32_t ReportOffset(CodeAddress address) {
  HMODULE module = nullptr;
  systemCalls.getModuleHandleA(module);
  return static_cast<std::uint32_t>(address - reinterpret_cast<CodeAddress>(module));
}

namespace {

// Windows' own exit status for a process that Control-C ended.
constexpr UINT kControlCExit = 0xC000013A;

// The hold's state: free, held, or held and cancelled. The state changes only by compare-and-swap,
// because the console's handler runs on a thread of its own.
enum CancelState { kFree, kHeld, kCancelled };
std::atomic<int> cancelState = kFree;
static_assert(std::atomic<int>::is_always_lock_free);
// Set once a held cancel has come. RunAndWait waits for it.
HANDLE cancelEvent = nullptr;

// A cancel during the hold is left to the run's thread, which ends the run once 7-Zip and its files
// are dealt with. This thread waits until then. Any other cancel ends the run at once.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  int held = kHeld;
  if (cancelState.compare_exchange_strong(held, kCancelled)) {
    // Where the event cannot be set, the run learns of the cancel once 7-Zip has ended.
    SystemCall(&SystemCalls::setEvent, cancelEvent);
    systemCalls.sleepForever();
  }
  // A second cancel during the hold waits for the first one's end too.
  if (held == kCancelled) systemCalls.sleepForever();
  systemCalls.exitProcess(kControlCExit);
  return TRUE;  // never reached: the process has ended
}

// Makes a job that ends every process in it when its last handle closes. That is at the latest when
// this process ends. So 7-Zip cannot go on extracting into a folder whose hold has ended.
DWORD KillOnCloseJob(HANDLE& job) {
  DWORD error = SystemCall(&SystemCalls::createJobObjectA, job);
  if (error != ERROR_SUCCESS) return error;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  error = SystemCall(&SystemCalls::setInformationJobObject, job, limits);
  if (error != ERROR_SUCCESS) SystemCall(&SystemCalls::closeHandle, job);
  return error;
}

// Runs the suspended process in the job to its end. `exitCode` is its exit code, 1 if it never ran.
DWORD RunInJob(HANDLE job, const PROCESS_INFORMATION& process, DWORD& exitCode) {
  exitCode = 1;
  DWORD error = SystemCall(&SystemCalls::assignProcessToJobObject, job, process.hProcess);
  // A program that cannot be held to the run's end never runs. That is so where jobs do not nest.
  if (error != ERROR_SUCCESS) {
    SystemCall(&SystemCalls::terminateProcess, process.hProcess, 1u);
    return error;
  }
  error = SystemCall(&SystemCalls::resumeThread, process.hThread);
  DWORD waited = 0;
  if (error == ERROR_SUCCESS) {
    const HANDLE awaited[] = {process.hProcess, cancelEvent};
    error = SystemCall(&SystemCalls::waitForMultipleObjects, 2, awaited, waited);
  }
  if (error == ERROR_SUCCESS && waited == WAIT_OBJECT_0) {
    return SystemCall(&SystemCalls::getExitCodeProcess, process.hProcess, exitCode);
  }
  // A 7-Zip that was cancelled, or whose end the run cannot learn, is ended first, because it could
  // go on writing after the run. Whatever it started is ended with it.
  if (SystemCall(&SystemCalls::terminateJobObject, job, 1u) != ERROR_SUCCESS) {
    SystemCall(&SystemCalls::terminateProcess, process.hProcess, 1u);
  }
  SystemCall(&SystemCalls::waitForSingleObject, process.hProcess, waited);
  return error;
}

}  // namespace

SystemError HoldCancels() {
  if (cancelEvent == nullptr) {
    const DWORD error = SystemCall(&SystemCalls::createEventA, cancelEvent);
    if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  }
  int free = kFree;
  cancelState.compare_exchange_strong(free, kHeld);
  return kSuccess;
}

bool CancelCame() { return cancelState.load() == kCancelled; }

void EndCancelled() { EndProcess(static_cast<std::int32_t>(kControlCExit)); }

SystemError ReleaseCancels() {
  if (cancelState.exchange(kFree) == kCancelled) EndCancelled();
  return kSuccess;
}

// Where the system refuses the handler, a cancel ends the run the way the system ends it.
void InstallCancelHandler() { SystemCall(&SystemCalls::setConsoleCtrlHandler, OnConsoleEvent); }

// The job ends 7-Zip with the run, however the run ends.
SystemError RunAndWait(const ProcessInvocation& invocation) {
  HANDLE job = nullptr;
  DWORD error = KillOnCloseJob(job);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  std::string buffer = invocation.commandLine;  // CreateProcessA may write into its command line
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program stays suspended until it is in the job, so that nothing it starts escapes the job.
  error =
      SystemCall(&SystemCalls::createProcessA, buffer.data(),
                 static_cast<DWORD>(NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED), startup, process);
  DWORD exitCode = 1;
  if (error == ERROR_SUCCESS) {
    error = RunInJob(job, process, exitCode);
    // The process has run, so closing its handles changes nothing of it.
    SystemCall(&SystemCalls::closeHandle, process.hProcess);
    SystemCall(&SystemCalls::closeHandle, process.hThread);
  }
  // Closing the job ends what 7-Zip left in it. Where that close fails, the job ends with the run.
  SystemCall(&SystemCalls::closeHandle, job);
  if (error != ERROR_SUCCESS) return SystemErrorOf(error);
  return exitCode == 0 ? kSuccess : kErrorProcessAborted;
}

}  // namespace platform
