#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/errors.h"
#include "platform/posix/system_calls.h"

// Each errno as the system reports it, through the Windows code it becomes, to the line of the
// fatal report that names it.
TEST(SystemErrorFromErrno, GivesTheWindowsCodeAndSoTheReportText) {
  struct Case {
    int error;
    platform::SystemError code;
    std::string report;
  };
  const Case cases[] = {
      {ENOENT, platform::SystemError{2}, "EInOutError : File not found"},
      {EISDIR, platform::SystemError{5}, "EInOutError : Access denied"},
      {EROFS, platform::SystemError{5}, "EInOutError : Access denied"},
      {ENOSPC, platform::SystemError{112}, "EInOutError : Disk Full"},
      {EFBIG, platform::SystemError{112}, "EInOutError : Disk Full"},
      // One without a Windows counterpart: EXDEV is 18 on Linux, macOS and the BSDs.
      {EXDEV, platform::SystemError{10018}, "Exception : Unknown Run-Time error : 10018"},
  };
  for (const Case& test : cases) {
    const platform::SystemError code = platform::SystemErrorFromErrno(test.error);
    EXPECT_EQ(code, test.code) << test.error;
    const ErrorDescription description = DescribeError(IoErrorFromSystemError(code));
    EXPECT_EQ(std::string(description.className) + " : " + std::string(description.Message()),
              test.report)
        << test.error;
  }
}
