#include "driver/fatal_report.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "common/io_check.h"

namespace {

std::string written;
int writes = 0;
bool failWrites = false;

bool Collect(std::string_view bytes) {
  ++writes;
  if (failWrites) return false;
  written.append(bytes);
  return true;
}

// Writes a report, with no I/O error pending before it.
std::string Report(auto write, bool fail = false) {
  TakeIoResult();
  written.clear();
  writes = 0;
  failWrites = fail;
  {
    FunctionChannel out(Collect);
    write(out);
  }
  return written;
}

}  // namespace

TEST(FatalReport, HasTheAddressLinesAroundTheClassAndMessage) {
  EXPECT_EQ(Report([](FunctionChannel& out) {
              WriteFatalReport(out, "EInOutError", "Access denied", 0x1BD2, {});
            }),
            "An unhandled exception occurred at $00001BD2 :\r\n"
            "EInOutError : Access denied\r\n"
            "  $00001BD2\r\n"
            "\r\n");
  const std::uint32_t callers[] = {0xABCDEF01, 0x10};
  EXPECT_EQ(Report([&](FunctionChannel& out) {
              WriteFatalReport(out, "ERegistryException", "Invalid registry data type: \"Path\"",
                               0xFFFFFFFF, callers);
            }),
            "An unhandled exception occurred at $FFFFFFFF :\r\n"
            "ERegistryException : Invalid registry data type: \"Path\"\r\n"
            "  $FFFFFFFF\r\n"
            "  $ABCDEF01\r\n"
            "  $00000010\r\n"
            "\r\n");
}

TEST(FatalReport, WritesALongMessageWhole) {
  std::string message(2000, 'm');
  std::string report =
      Report([&](FunctionChannel& out) { WriteFatalReport(out, "Exception", message, 0, {}); });
  EXPECT_NE(report.find("Exception : " + message + "\r\n"), std::string::npos);
}

TEST(FatalReport, NamesAnObjectThatIsNotAnException) {
  EXPECT_EQ(Report([](FunctionChannel& out) { WriteForeignErrorReport(out, "St12length_error"); }),
            "An unhandled exception occurred at $00000000 :\r\n"
            "Exception object St12length_error is not of class Exception.\r\n"
            "  $00000000\r\n"
            "\r\n");
}

TEST(FatalReport, RuntimeErrorFormListsAtMostNineCallers) {
  std::vector<std::uint32_t> callers(12);
  for (std::uint32_t i = 0; i < callers.size(); ++i) callers[i] = i + 1;
  std::string expected = "Runtime error 203 at $0000ABCD\r\n  $0000ABCD\r\n";
  for (int i = 1; i <= 9; ++i) expected += "  $0000000" + std::to_string(i) + "\r\n";
  expected += "\r\n";
  EXPECT_EQ(Report([&](FunctionChannel& out) {
              WriteRuntimeErrorReport(out, ErrorNumber{203}, 0xABCD, callers);
            }),
            expected);
}

TEST(FatalReport, StopsWritingAfterAFailedWrite) {
  Report([](FunctionChannel& out) { WriteFatalReport(out, "EInOutError", "Disk Full", 1, {}); },
         true);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(TakeIoResult(), ErrorNumber::kDiskFull);
}

#ifndef _WIN32
// A fault may come between a failed operation and its check; its report is written all the same.
// The child sends standard output, where the report goes, to standard error, which the check reads.
TEST(FatalReportDeathTest, AFaultIsReportedWhileAnIoErrorIsPending) {
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        SetIoError(ErrorNumber::kDiskFull);
        ReportFault(platform::Fault::kAccessViolation, 0);
      },
      ::testing::ExitedWithCode(217), "EAccessViolation : Access violation");
}
#endif
