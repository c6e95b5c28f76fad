// How the Windows tool starts 7-Zip and waits for it, seen through the table of system calls: its
// entries stand in for the system here, give handles of no object, and note each call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32/system_calls.h"

namespace {

const HANDLE kJob = reinterpret_cast<HANDLE>(0x100);
const HANDLE kProcess = reinterpret_cast<HANDLE>(0x200);
const HANDLE kThread = reinterpret_cast<HANDLE>(0x300);

std::string NameOf(HANDLE handle) {
  return handle == kJob       ? "job"
         : handle == kProcess ? "process"
         : handle == kThread  ? "thread"
                              : "?";
}

// The calls made, and which fail: the first wait, or the job's assignment; and whether the wait
// for 7-Zip ends by a cancel.
std::vector<std::string> made;
bool waitFails = false;
bool assignmentFails = false;
bool cancelled = false;

// The wait for 7-Zip or a cancel, whichever comes first.
DWORD WaitForEither(DWORD count, const HANDLE* objects, DWORD& result) {
  made.push_back("waitForMultipleObjects " + std::to_string(count) + " " + NameOf(objects[0]));
  const bool fails = waitFails;
  waitFails = false;
  result = fails ? WAIT_FAILED : cancelled ? WAIT_OBJECT_0 + 1 : WAIT_OBJECT_0;
  return fails ? DWORD{ERROR_GEN_FAILURE} : DWORD{ERROR_SUCCESS};
}

DWORD TerminateJob(HANDLE job, UINT exitCode) {
  made.push_back("terminateJobObject " + NameOf(job) + " " + std::to_string(exitCode));
  return ERROR_SUCCESS;
}

DWORD Wait(HANDLE object, DWORD& result) {
  made.push_back("waitForSingleObject " + NameOf(object));
  const bool fails = waitFails;
  waitFails = false;
  result = fails ? WAIT_FAILED : WAIT_OBJECT_0;
  return fails ? DWORD{ERROR_GEN_FAILURE} : DWORD{ERROR_SUCCESS};
}

DWORD Close(HANDLE handle) {
  made.push_back("closeHandle " + NameOf(handle));
  return ERROR_SUCCESS;
}

DWORD CreateJob(HANDLE& job) {
  made.push_back("createJobObjectA");
  job = kJob;
  return ERROR_SUCCESS;
}

DWORD LimitJob(HANDLE job, JOBOBJECT_EXTENDED_LIMIT_INFORMATION& limits) {
  made.push_back("setInformationJobObject " + NameOf(job) + " limits " +
                 std::to_string(limits.BasicLimitInformation.LimitFlags));
  return ERROR_SUCCESS;
}

DWORD StartProcess(char* commandLine, DWORD flags, STARTUPINFOA& startup,
                   PROCESS_INFORMATION& process) {
  made.push_back("createProcessA " + std::string(commandLine) + " flags " + std::to_string(flags) +
                 " startup flags " + std::to_string(startup.dwFlags));
  process.hProcess = kProcess;
  process.hThread = kThread;
  return ERROR_SUCCESS;
}

DWORD Assign(HANDLE job, HANDLE process) {
  made.push_back("assignProcessToJobObject " + NameOf(job) + " " + NameOf(process));
  return assignmentFails ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

DWORD Terminate(HANDLE process, UINT exitCode) {
  made.push_back("terminateProcess " + NameOf(process) + " " + std::to_string(exitCode));
  return ERROR_SUCCESS;
}

DWORD Resume(HANDLE thread) {
  made.push_back("resumeThread " + NameOf(thread));
  return ERROR_SUCCESS;
}

DWORD ExitCode(HANDLE process, DWORD& exitCode) {
  made.push_back("getExitCodeProcess " + NameOf(process));
  exitCode = 0;
  return ERROR_SUCCESS;
}

void PutStandIns() {
  platform::SystemCalls& calls = platform::systemCalls;
  calls.closeHandle = Close;
  calls.waitForSingleObject = Wait;
  calls.waitForMultipleObjects = WaitForEither;
  calls.terminateJobObject = TerminateJob;
  calls.createJobObjectA = CreateJob;
  calls.setInformationJobObject = LimitJob;
  calls.createProcessA = StartProcess;
  calls.assignProcessToJobObject = Assign;
  calls.terminateProcess = Terminate;
  calls.resumeThread = Resume;
  calls.getExitCodeProcess = ExitCode;
}

const std::string kKillOnClose = std::to_string(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE);
const std::string kSuspended = std::to_string(NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED);

}  // namespace

// 7-Zip starts suspended and runs only once it is in the job, which ends it with the run. One
// whose end the run cannot learn, one that a cancel ends, or one that cannot join the job, is
// ended, and waited for where it ran.
TEST(WindowsProcess, StartsSevenZipInTheJobAndEndsOneWhoseEndItCannotLearn) {
  const std::vector<std::string> start = {
      "createJobObjectA",
      "setInformationJobObject job limits " + kKillOnClose,
      "createProcessA \"7z.exe\"  e flags " + kSuspended + " startup flags 0",
      "assignProcessToJobObject job process",
  };
  const std::vector<std::string> closes = {"closeHandle process", "closeHandle thread",
                                           "closeHandle job"};
  struct Case {
    const char* what;
    bool waitFails;
    bool assignmentFails;
    bool cancelled;
    std::vector<std::string> then;  // the calls after the start
    platform::SystemError result;
  };
  const Case cases[] = {
      {"a 7-Zip that ends with 0",
       false,
       false,
       false,
       {"resumeThread thread", "waitForMultipleObjects 2 process", "getExitCodeProcess process"},
       platform::kSuccess},
      {"a wait that fails",
       true,
       false,
       false,
       {"resumeThread thread", "waitForMultipleObjects 2 process", "terminateJobObject job 1",
        "waitForSingleObject process"},
       platform::kErrorGenFailure},
      {"a cancel during the wait",
       false,
       false,
       true,
       {"resumeThread thread", "waitForMultipleObjects 2 process", "terminateJobObject job 1",
        "waitForSingleObject process"},
       platform::kErrorProcessAborted},
      {"a 7-Zip that cannot join the job",
       false,
       true,
       false,
       {"terminateProcess process 1"},
       platform::kErrorAccessDenied},
  };
  const platform::SystemCalls systemEntries = platform::systemCalls;
  for (const Case& test : cases) {
    made.clear();
    waitFails = test.waitFails;
    assignmentFails = test.assignmentFails;
    cancelled = test.cancelled;
    PutStandIns();
    const platform::SystemError result = platform::RunAndWait({"\"7z.exe\"  e", {}});
    platform::systemCalls = systemEntries;
    std::vector<std::string> expected = start;
    expected.insert(expected.end(), test.then.begin(), test.then.end());
    expected.insert(expected.end(), closes.begin(), closes.end());
    EXPECT_EQ(made, expected) << test.what;
    EXPECT_EQ(result, test.result) << test.what;
  }
}
