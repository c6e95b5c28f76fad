#include "common/errors.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/io_check.h"

namespace {

// The error tables below are written as plain numbers, as the reports show them.
std::uint16_t Value(ErrorNumber number) { return static_cast<std::uint16_t>(number); }

// Where the routine that a test calls returns to, as that routine learns it itself: the caller
// line that an error raised through it must have, however the compiler placed the test's calls.
platform::CodeAddress calledFrom = 0;

enum class Check { kPending, kSystemCode };

int checksReturned = 0;

// Checks in a routine of its own, and counts the checks that return.
HLPMAP_ROUTINE void CheckHere(Check check, platform::SystemError code) {
  platform::CaptureCallers(0, &calledFrom, 1);
  switch (check) {
    case Check::kPending: CheckIo(); break;
    case Check::kSystemCode: CheckIo(code); break;
  }
  ++checksReturned;
}

// The error that CheckHere raises, if any.
std::optional<RaisedError> RaisedBy(Check check, platform::SystemError code) {
  try {
    CheckHere(check, code);
  } catch (const RaisedError& raised) {
    return raised;
  }
  return std::nullopt;
}

// Routines whose last call checks, directly or through another such routine: no tail call may take
// them out of the caller lines.
HLPMAP_ROUTINE void CheckPendingLast() {
  SetIoError(ErrorNumber::kReadPastEnd);
  CheckIo();
}
HLPMAP_ROUTINE void CheckCodeLast() { CheckIo(platform::kErrorAccessDenied); }
HLPMAP_ROUTINE void CallCheckingLast() { CheckPendingLast(); }

// Calls the routine as its last call, once it has learnt where it returns to.
HLPMAP_ROUTINE void CallLast(void (*routine)()) {
  platform::CaptureCallers(0, &calledFrom, 1);
  routine();
}

// The error that the routine raises, called through CallLast.
std::optional<RaisedError> RaisedThroughCallLast(void (*routine)()) {
  try {
    CallLast(routine);
  } catch (const RaisedError& raised) {
    return raised;
  }
  return std::nullopt;
}

}  // namespace

TEST(IoErrorFromSystemError, MapsSystemCodes) {
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {2, 2},   {5, 5},   {18, 18},   {19, 150}, {21, 152},  {31, 162},    {32, 5},
      {145, 5}, {183, 5}, {112, 101}, {87, 87},  {131, 131}, {0x10005, 5}, {0x12345678, 0x5678},
  };
  for (const auto& [code, number] : cases) {
    EXPECT_EQ(Value(IoErrorFromSystemError(platform::SystemError{code})), number) << code;
  }
}

TEST(ErrorFromNumber, GivesTheClassAndMessageOfTheTable) {
  PrepareErrors();
  struct Case {
    std::uint16_t number;
    std::string className;
    std::string message;
  };
  const Case cases[] = {
      {2, "EInOutError", "File not found"},
      {3, "EInOutError", "Invalid filename"},
      {4, "EInOutError", "Too many open files"},
      {5, "EInOutError", "Access denied"},
      {6, "EInOutError", "Invalid file handle"},
      {100, "EInOutError", "Read past end of file"},
      {101, "EInOutError", "Disk Full"},
      {102, "EInOutError", "File not assigned"},
      {103, "EInOutError", "File not open"},
      {105, "EInOutError", "File not open for output"},
      {106, "EInOutError", "Invalid input"},
      {1, "EOutOfMemory", "Out of memory"},
      {203, "EOutOfMemory", "Out of memory"},
      {204, "EInvalidPointer", "Invalid pointer operation"},
      {216, "EAccessViolation", "Access violation"},
      {217, "EControlC", "Control-C hit"},
      {0, "Exception", "Unknown Run-Time error : 000"},
      {8, "Exception", "Unknown Run-Time error : 008"},
      {87, "Exception", "Unknown Run-Time error : 087"},
      {104, "Exception", "Unknown Run-Time error : 104"},
      {131, "Exception", "Unknown Run-Time error : 131"},
      {152, "Exception", "Unknown Run-Time error : 152"},
      {202, "Exception", "Unknown Run-Time error : 202"},
      {255, "Exception", "Unknown Run-Time error : 255"},
      {1260, "Exception", "Unknown Run-Time error : 1260"},
      {65535, "Exception", "Unknown Run-Time error : 65535"},
  };
  for (const auto& test : cases) {
    auto error = ErrorFromNumber(ErrorNumber{test.number});
    EXPECT_EQ(error->ClassName(), test.className) << test.number;
    EXPECT_EQ(error->Message(), test.message) << test.number;
    ErrorDescription description = DescribeError(ErrorNumber{test.number});
    EXPECT_EQ(description.className, test.className) << test.number;
    EXPECT_EQ(description.Message(), test.message) << test.number;
  }
}

TEST(ErrorFromFault, GivesEachKindItsNumberAndReport) {
  using platform::Fault;
  const struct {
    Fault fault;
    std::uint16_t number;
    std::string_view report;
  } cases[] = {
      {Fault::kAccessViolation, 216, "EAccessViolation : Access violation"},
      {Fault::kStackOverflow, 202, "Exception : Unknown Run-Time error : 202"},
      {Fault::kIntegerDivideByZero, 200, "Exception : Unknown Run-Time error : 200"},
      {Fault::kIntegerOverflow, 215, "Exception : Unknown Run-Time error : 215"},
      {Fault::kFloatingPoint, 207, "Exception : Unknown Run-Time error : 207"},
      {Fault::kPrivilegedInstruction, 218, "Exception : Unknown Run-Time error : 218"},
      {Fault::kSevereException, 217, "EControlC : Control-C hit"},
      {Fault::kOtherException, 255, "Exception : Unknown Run-Time error : 255"},
  };
  for (const auto& c : cases) {
    const ErrorNumber number = ErrorFromFault(c.fault);
    EXPECT_EQ(Value(number), c.number);
    const ErrorDescription description = DescribeError(number);
    EXPECT_EQ(std::string(description.className) + " : " + std::string(description.Message()),
              c.report);
  }
}

TEST(ErrorFromNumber, ReusesTheMemoryErrorsMadeAtStartUp) {
  PrepareErrors();
  EXPECT_EQ(ErrorFromNumber(ErrorNumber{1}), ErrorFromNumber(ErrorNumber{203}));
  EXPECT_EQ(ErrorFromNumber(ErrorNumber{204}), ErrorFromNumber(ErrorNumber{204}));
  EXPECT_NE(ErrorFromNumber(ErrorNumber{216}), ErrorFromNumber(ErrorNumber{216}));
}

TEST(CheckIo, RaisesThePendingErrorOnceWhereTheCheckIsMade) {
  PrepareErrors();
  const ErrorNumber kNone{0};
  const struct {
    ErrorNumber pending;
    Check check;
    platform::SystemError code;
    std::string_view message;  // empty when the check returns
  } cases[] = {
      {kNone, Check::kPending, platform::kSuccess, ""},
      {kNone, Check::kSystemCode, platform::kSuccess, ""},
      {ErrorNumber::kReadPastEnd, Check::kPending, platform::kSuccess, "Read past end of file"},
      {kNone, Check::kSystemCode, platform::kErrorSharingViolation, "Access denied"},
      {kNone, Check::kSystemCode, platform::kErrorFileNotFound, "File not found"},
      // The code pending first is the one raised.
      {ErrorNumber::kReadPastEnd, Check::kSystemCode, platform::kErrorFileNotFound,
       "Read past end of file"},
      {ErrorNumber::kReadPastEnd, Check::kSystemCode, platform::kSuccess, "Read past end of file"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.message);
    if (test.pending != kNone) SetIoError(test.pending);
    const int returnedBefore = checksReturned;
    std::optional<RaisedError> raised = RaisedBy(test.check, test.code);
    EXPECT_FALSE(IoErrorPending());
    EXPECT_EQ(checksReturned - returnedBefore, test.message.empty() ? 1 : 0);
    if (test.message.empty()) continue;
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->error->ClassName(), "EInOutError");
    EXPECT_EQ(raised->error->Message(), test.message);
    // Raised in the routine that made the check: the first caller line is where it returns to.
    ASSERT_GT(raised->callerCount, 0u);
    EXPECT_EQ(raised->callers[0], calledFrom);
  }
}

TEST(CheckIo, KeepsTheCallerLineOfEveryRoutineWhoseLastCallChecks) {
  PrepareErrors();
  const struct {
    void (*routine)();
    const char* name;
    // The caller lines before the one into RaisedThroughCallLast: CallLast's, and one for each
    // routine between CallLast and the routine that checks.
    std::size_t linesBefore;
  } cases[] = {
      {CheckPendingLast, "CheckPendingLast", 1},
      {CheckCodeLast, "CheckCodeLast", 1},
      {CallCheckingLast, "CallCheckingLast", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RaisedError> raised = RaisedThroughCallLast(c.routine);
    ASSERT_TRUE(raised.has_value());
    ASSERT_GT(raised->callerCount, c.linesBefore);
    EXPECT_EQ(raised->callers[c.linesBefore], calledFrom);
  }
}
