// Each entry of the Windows table of system calls against a real failure of its call: the system
// error code that the entry gives for it, and what it leaves in its results. The failing-call
// loop puts entries of its own in the table's place, so only these tests run the entries' own
// error paths.
//
// Not provoked here:
// - getCurrentDirectoryW and createJobObjectA: the system does not fail them as the tool calls
//   them;
// - getACP, getCommandLineW, getModuleHandleA and setUnhandledExceptionFilter: they give no error;
// - addVectoredExceptionHandler: it fails only where memory runs out;
// - exitProcess: it ends the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/win32/system_calls.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::systemCalls;

// A handle of the file, opened without the table, for a call to fail on.
HANDLE Opened(const fs::path& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A handle that was open and is closed now: nothing opens between its close and the call that is
// given it.
HANDLE ClosedHandle(const fs::path& path) {
  const HANDLE handle = Opened(path, GENERIC_READ);
  CloseHandle(handle);
  return handle;
}

bool UnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

struct Case {
  const char* what;
  std::function<DWORD()> call;  // the entry's result
  DWORD error;
};

}  // namespace

TEST(WindowsSystemCalls, EachEntryGivesTheErrorCodeOfItsCallsFailure) {
  ScratchFolder folder("hlpmap-system-calls-");
  const fs::path missing = folder.Path() / "missing";
  const fs::path file = folder.Path() / "file";
  std::ofstream(file) << "bytes";
  const fs::path subfolder = folder.Path() / "folder";
  fs::create_directory(subfolder);
  const std::string missingName = missing.string();
  const HANDLE forReading = Opened(file, GENERIC_READ);
  const HANDLE forWriting = Opened(file, GENERIC_WRITE);
  ASSERT_NE(forReading, INVALID_HANDLE_VALUE);
  ASSERT_NE(forWriting, INVALID_HANDLE_VALUE);
  char buffer[16];
  wchar_t text[16];
  DWORD moved = 0;
  DWORD length = 0;
  BY_HANDLE_FILE_INFORMATION information{};
  // A null handle names no object; INVALID_HANDLE_VALUE would name this process.
  const HANDLE none = nullptr;

  const Case cases[] = {
      // A failed open gives INVALID_HANDLE_VALUE.
      {"createFileA: a missing file",
       [&] {
         HANDLE handle = nullptr;
         const DWORD error = systemCalls.createFileA(missingName.c_str(), GENERIC_READ, 0,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, handle);
         EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
         return error;
       },
       ERROR_FILE_NOT_FOUND},
      {"createFileW: a file in a missing folder",
       [&] {
         HANDLE handle = nullptr;
         return systemCalls.createFileW((missing / "name").c_str(), GENERIC_READ, 0, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, handle);
       },
       ERROR_PATH_NOT_FOUND},
      // A read or write that fails moved nothing.
      {"readFile: a handle open for writing",
       [&] {
         moved = 1;
         const DWORD error = systemCalls.readFile(forWriting, buffer, sizeof buffer, moved);
         EXPECT_EQ(moved, 0u);
         return error;
       },
       ERROR_ACCESS_DENIED},
      {"writeFile: a handle open for reading",
       [&] {
         moved = 1;
         const DWORD error = systemCalls.writeFile(forReading, "x", 1, moved);
         EXPECT_EQ(moved, 0u);
         return error;
       },
       ERROR_ACCESS_DENIED},
      {"getFileSize: a closed handle",
       [&] {
         LONGLONG size = 0;
         return systemCalls.getFileSize(ClosedHandle(file), size);
       },
       ERROR_INVALID_HANDLE},
      {"setFilePointer: a negative position",
       [&] { return systemCalls.setFilePointer(forReading, -1); }, ERROR_NEGATIVE_SEEK},
      {"setEndOfFile: a closed handle",
       [&] { return systemCalls.setEndOfFile(ClosedHandle(file)); }, ERROR_INVALID_HANDLE},
      {"closeHandle: a closed handle", [&] { return systemCalls.closeHandle(ClosedHandle(file)); },
       ERROR_INVALID_HANDLE},
      {"deleteFileA: a folder", [&] { return systemCalls.deleteFileA(subfolder.string().c_str()); },
       ERROR_ACCESS_DENIED},
      {"getFileAttributesA: a missing file",
       [&] {
         DWORD attributes = 0;
         const DWORD error = systemCalls.getFileAttributesA(missingName.c_str(), attributes);
         EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
         return error;
       },
       ERROR_FILE_NOT_FOUND},
      {"getFileAttributesW: a file in a missing folder",
       [&] {
         DWORD attributes = 0;
         return systemCalls.getFileAttributesW((missing / "name").c_str(), attributes);
       },
       ERROR_PATH_NOT_FOUND},
      {"getFileInformationByHandle: a closed handle",
       [&] { return systemCalls.getFileInformationByHandle(ClosedHandle(file), information); },
       ERROR_INVALID_HANDLE},
      // A file of no known kind has the type FILE_TYPE_UNKNOWN too: only the error tells.
      {"getFileType: a closed handle",
       [&] {
         DWORD type = 0;
         return systemCalls.getFileType(ClosedHandle(file), type);
       },
       ERROR_INVALID_HANDLE},
      {"getFileIdInfo: a closed handle",
       [&] {
         FILE_ID_INFO identity{};
         return systemCalls.getFileIdInfo(ClosedHandle(file), identity);
       },
       ERROR_INVALID_HANDLE},
      // A text call that fails gives the length 0. Wine fails this one without an error for
      // GetLastError, which the entry gives as ERROR_GEN_FAILURE: never 0, which reads as success.
      {"getFullPathNameW: an empty name",
       [&] {
         length = 1;
         SetLastError(ERROR_SUCCESS);
         const DWORD error = systemCalls.getFullPathNameW(L"", text, 16, length);
         EXPECT_EQ(length, 0u);
         return error;
       },
       static_cast<DWORD>(UnderWine() ? ERROR_GEN_FAILURE : ERROR_INVALID_NAME)},
      {"getFinalPathNameByHandleW: a closed handle",
       [&] { return systemCalls.getFinalPathNameByHandleW(ClosedHandle(file), text, 16, length); },
       ERROR_INVALID_HANDLE},
      {"setCurrentDirectoryA: a file",
       [&] { return systemCalls.setCurrentDirectoryA(file.string().c_str()); }, ERROR_DIRECTORY},
      {"lcMapStringEx: a buffer too small",
       [&] {
         int written = 1;
         const DWORD error = systemCalls.lcMapStringEx(L"name", text, 2, written);
         EXPECT_EQ(written, 0);
         return error;
       },
       ERROR_INSUFFICIENT_BUFFER},
      {"wideCharToMultiByte: a buffer too small",
       [&] {
         int written = 1;
         const DWORD error =
             systemCalls.wideCharToMultiByte(0, L"name", buffer, 2, nullptr, nullptr, written);
         EXPECT_EQ(written, 0);
         return error;
       },
       ERROR_INSUFFICIENT_BUFFER},
      {"multiByteToWideChar: a buffer too small",
       [&] {
         int written = 1;
         return systemCalls.multiByteToWideChar("name", text, 2, written);
       },
       ERROR_INSUFFICIENT_BUFFER},
      // A mutex may not take the name of another kind of object.
      {"createMutexA: the name of an event",
       [&] {
         const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "Local\\hlpmap-test-object");
         HANDLE mutex = INVALID_HANDLE_VALUE;
         const DWORD error = systemCalls.createMutexA("Local\\hlpmap-test-object", mutex);
         EXPECT_EQ(mutex, nullptr);
         CloseHandle(event);
         return error;
       },
       ERROR_INVALID_HANDLE},
      {"waitForSingleObject: no object",
       [&] {
         DWORD result = 0;
         const DWORD error = systemCalls.waitForSingleObject(none, result);
         EXPECT_EQ(result, WAIT_FAILED);
         return error;
       },
       ERROR_INVALID_HANDLE},
      {"setInformationJobObject: no job",
       [&] {
         JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
         return systemCalls.setInformationJobObject(none, limits);
       },
       ERROR_INVALID_HANDLE},
      {"createProcessA: a missing program",
       [&] {
         std::string commandLine = "\"" + missingName + ".exe\"";
         STARTUPINFOA startup{};
         startup.cb = sizeof startup;
         PROCESS_INFORMATION process{};
         return systemCalls.createProcessA(commandLine.data(), CREATE_SUSPENDED, startup, process);
       },
       ERROR_FILE_NOT_FOUND},
      {"assignProcessToJobObject: no job",
       [&] { return systemCalls.assignProcessToJobObject(none, none); }, ERROR_INVALID_HANDLE},
      {"terminateProcess: no process", [&] { return systemCalls.terminateProcess(none, 1); },
       ERROR_INVALID_HANDLE},
      {"resumeThread: no thread", [&] { return systemCalls.resumeThread(none); },
       ERROR_INVALID_HANDLE},
      {"getExitCodeProcess: no process",
       [&] {
         DWORD exitCode = 0;
         return systemCalls.getExitCodeProcess(none, exitCode);
       },
       ERROR_INVALID_HANDLE},
      // The registry calls return their error themselves.
      {"regOpenKeyExA: a missing key",
       [&] {
         HKEY opened = nullptr;
         return systemCalls.regOpenKeyExA(HKEY_CURRENT_USER, "Software\\hlpmap-missing", KEY_READ,
                                          opened);
       },
       ERROR_FILE_NOT_FOUND},
      {"regQueryValueExW: a missing value",
       [&] {
         DWORD type = 0;
         DWORD size = 0;
         return systemCalls.regQueryValueExW(HKEY_CURRENT_USER, L"hlpmap-missing", type, nullptr,
                                             size);
       },
       ERROR_FILE_NOT_FOUND},
      {"regCloseKey: no key", [&] { return systemCalls.regCloseKey(nullptr); },
       ERROR_INVALID_HANDLE},
      {"getStdHandle: no such standard handle",
       [&] {
         HANDLE handle = nullptr;
         const DWORD error = systemCalls.getStdHandle(12345, handle);
         EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
         return error;
       },
       ERROR_INVALID_HANDLE},
      {"setThreadStackGuarantee: more than the stack holds",
       [&] {
         ULONG size = 0x7FFFF000;
         return systemCalls.setThreadStackGuarantee(size);
       },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(test.call(), test.error);
  }
  CloseHandle(forReading);
  CloseHandle(forWriting);
}
