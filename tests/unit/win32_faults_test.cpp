// The Windows fault handler as the tool installs it, through entries of the table of system calls
// that stand in for the system's: Wine ends a program whose stack overflows before any handler
// runs, so only here is the room for that report seen asked for.
#include <gtest/gtest.h>

#include <vector>

#include "platform/system_error.h"
#include "platform/win32/system_calls.h"

namespace {

std::vector<ULONG> guarantees;
LPTOP_LEVEL_EXCEPTION_FILTER filter = nullptr;
std::vector<platform::Fault> reported;

DWORD KeepRoom(ULONG& size) {
  guarantees.push_back(size);
  return ERROR_SUCCESS;
}

void SetFilter(LPTOP_LEVEL_EXCEPTION_FILTER installed) { filter = installed; }

DWORD AddHandler(PVECTORED_EXCEPTION_HANDLER) { return ERROR_SUCCESS; }

}  // namespace

// The report of a stack overflow runs on what is left of the stack: the handler keeps 64 KiB of it.
TEST(WindowsFaults, TheHandlerKeepsRoomOnTheStackForTheReportOfAStackOverflow) {
  const platform::SystemCalls systemEntries = platform::systemCalls;
  platform::systemCalls.setThreadStackGuarantee = KeepRoom;
  platform::systemCalls.setUnhandledExceptionFilter = SetFilter;
  platform::systemCalls.addVectoredExceptionHandler = AddHandler;
  platform::InstallFaultHandler(
      [](platform::Fault fault, platform::CodeAddress) { reported.push_back(fault); });
  platform::systemCalls = systemEntries;
  EXPECT_EQ(guarantees, std::vector<ULONG>{64 * 1024});
  ASSERT_NE(filter, nullptr);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
  EXCEPTION_POINTERS exception{&record, nullptr};
  EXPECT_EQ(filter(&exception), EXCEPTION_EXECUTE_HANDLER);
  EXPECT_EQ(reported, std::vector<platform::Fault>{platform::Fault::kStackOverflow});
}
