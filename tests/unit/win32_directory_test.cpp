// Texts that the Windows system writes for the tool, such as full paths, through an entry of the
// table of system calls that stands in for the system's: a text longer than the first buffer, and
// one that grows between the two calls, as a path may while another program renames its folders.
#include <gtest/gtest.h>

#include <string>

#include "platform/directory.h"
#include "platform/win32/system_calls.h"

namespace {

// The full path that the stand-in gives, and, when it is set, the size that it says it needs
// instead at the second call.
std::wstring fullPath;
DWORD grownTo = 0;
int calls = 0;

DWORD GiveFullPath(const wchar_t*, wchar_t* buffer, DWORD size, DWORD& length) {
  ++calls;
  if (calls == 2 && grownTo != 0) {
    length = grownTo;
  } else if (size <= fullPath.size()) {
    length = static_cast<DWORD>(fullPath.size() + 1);  // the size it needs, its NUL counted
  } else {
    fullPath.copy(buffer, fullPath.size());
    buffer[fullPath.size()] = L'\0';
    length = static_cast<DWORD>(fullPath.size());
  }
  return ERROR_SUCCESS;
}

}  // namespace

// A path is whole or an error: never cut to the buffer that the system was given.
TEST(WindowsSystemText, APathThatNeedsMoreRoomTwiceIsAnError) {
  const std::wstring longPath = L"C:\\" + std::wstring(400, L'a');
  struct Case {
    const char* what;
    std::wstring path;
    DWORD grownTo;
    platform::SystemError result;
    std::string absolute;
  };
  const Case cases[] = {
      {"a short path", L"C:\\help\\app.chm", 0, platform::kSuccess, "C:\\help\\app.chm"},
      {"a path longer than the first buffer", longPath, 0, platform::kSuccess,
       "C:\\" + std::string(400, 'a')},
      {"a path that grew after the first call", longPath, 500, platform::kErrorInvalidParameter,
       "unchanged"},
  };
  const platform::SystemCalls system = platform::systemCalls;
  for (const Case& test : cases) {
    fullPath = test.path;
    grownTo = test.grownTo;
    calls = 0;
    platform::systemCalls.getFullPathNameW = GiveFullPath;
    std::string absolute = "unchanged";
    const platform::SystemError result = platform::AbsoluteName("app.chm", absolute);
    platform::systemCalls = system;
    EXPECT_EQ(result, test.result) << test.what;
    EXPECT_EQ(absolute, test.absolute) << test.what;
  }
}
