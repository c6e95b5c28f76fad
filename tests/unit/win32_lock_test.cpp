// The hold on a folder, as the Windows tool names it: by the folder's final path in any case, so
// that two runs in one folder exclude each other however its name is spelled. Where that path
// cannot be had, no hold is: a folder that the run may not read, which Wine does not enter, and a
// file system that names no final paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/win32/system_calls.h"

namespace {

// The system's own entries; the final path that the test's entry gives in their place; and the
// names of the mutexes that the tool asked for.
platform::SystemCalls systemEntries;
std::wstring finalPath;
std::vector<std::string> mutexNames;

DWORD GiveFinalPath(HANDLE, wchar_t* buffer, DWORD size, DWORD& length) {
  length = static_cast<DWORD>(finalPath.size());
  if (length >= size) return ERROR_SUCCESS;  // the size it needs
  finalPath.copy(buffer, finalPath.size());
  buffer[length] = L'\0';
  return ERROR_SUCCESS;
}

// What the stand-ins answer in place of the system: an error for the open of the folder, and for
// its final path.
DWORD openError = ERROR_SUCCESS;
DWORD finalPathError = ERROR_SUCCESS;

DWORD OpenFolder(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                 HANDLE& handle) {
  if (openError != ERROR_SUCCESS) return openError;
  return systemEntries.createFileW(name, access, share, disposition, flags, handle);
}

DWORD RefuseFinalPath(HANDLE, wchar_t*, DWORD, DWORD&) { return finalPathError; }

DWORD RecordMutex(const char* name, HANDLE& mutex) {
  mutexNames.push_back(name);
  return systemEntries.createMutexA(name, mutex);
}

// The name of the mutex that holds the working directory, were its final path `path`.
std::string MutexNameOf(const std::wstring& path) {
  finalPath = path;
  mutexNames.clear();
  EXPECT_EQ(platform::LockWorkDir(), platform::kSuccess);
  return mutexNames.size() == 1 ? mutexNames.front() : "";
}

}  // namespace

TEST(WindowsFolderLock, IsNamedByTheFolderInAnyCase) {
  systemEntries = platform::systemCalls;
  platform::systemCalls.getFinalPathNameByHandleW = GiveFinalPath;
  platform::systemCalls.createMutexA = RecordMutex;
  const std::string help = MutexNameOf(L"\\\\?\\C:\\Help\\Caf\u00e9");
  const std::string otherCase = MutexNameOf(L"\\\\?\\c:\\HELP\\CAF\u00c9");
  const std::string otherFolder = MutexNameOf(L"\\\\?\\C:\\Help\\Cafe");
  platform::systemCalls = systemEntries;
  EXPECT_TRUE(help.starts_with("Local\\hlpmap-folder-")) << help;
  EXPECT_EQ(help, otherCase);
  EXPECT_NE(help, otherFolder);
}

TEST(WindowsFolderLock, HoldsNothingWhereTheFolderHasNoFinalPathToBeNamedBy) {
  struct Case {
    const char* what;
    DWORD openError;
    DWORD finalPathError;
    platform::SystemError result;
  };
  const Case cases[] = {
      {"a folder that the run may not read", ERROR_ACCESS_DENIED, ERROR_SUCCESS,
       platform::kSuccess},
      {"a file system without final paths", ERROR_SUCCESS, ERROR_NOT_SUPPORTED,
       platform::kSuccess},
      {"a device without final paths", ERROR_SUCCESS, ERROR_INVALID_FUNCTION, platform::kSuccess},
      {"a final path that fails otherwise", ERROR_SUCCESS, ERROR_GEN_FAILURE,
       platform::kErrorGenFailure},
  };
  systemEntries = platform::systemCalls;
  for (const Case& test : cases) {
    openError = test.openError;
    finalPathError = test.finalPathError;
    mutexNames.clear();
    platform::systemCalls.createFileW = OpenFolder;
    platform::systemCalls.getFinalPathNameByHandleW = RefuseFinalPath;
    platform::systemCalls.createMutexA = RecordMutex;
    const platform::SystemError result = platform::LockWorkDir();
    platform::systemCalls = systemEntries;
    EXPECT_EQ(result, test.result) << test.what;
    EXPECT_EQ(mutexNames, std::vector<std::string>{}) << test.what;
  }
}
