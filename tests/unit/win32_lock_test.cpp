// The hold on a folder, as the Windows tool names it: by the folder's final path in any case, so
// that two runs in one folder exclude each other however its name is spelled.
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
