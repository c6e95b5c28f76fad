// Every call the tool makes to the system, in one table. An entry returns 0 or the system error
// code of its failure, however the system gives it (the registry calls, for example, return it). A
// call that never fails returns nothing. A test program may fill it with its own functions to make
// any call fail.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/system_error.h"

namespace platform {

struct SystemCalls {
  // Files
  DWORD(*createFileA)
  (const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags, HANDLE& handle);
  DWORD(*createFileW)
  (const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags, HANDLE& handle);
  // `got` and `written` may be fewer bytes than asked for, where the system gives fewer.
  DWORD (*readFile)(HANDLE file, void* buffer, DWORD size, DWORD& got);
  DWORD (*writeFile)(HANDLE file, const void* bytes, DWORD size, DWORD& written);
  DWORD (*getFileSize)(HANDLE file, LONGLONG& size);
  DWORD (*setFilePointer)(HANDLE file, LONGLONG position);
  DWORD (*setEndOfFile)(HANDLE file);
  DWORD (*closeHandle)(HANDLE handle);
  DWORD (*deleteFileA)(const char* name);
  DWORD (*deleteFileW)(const wchar_t* name);
  DWORD (*createDirectoryA)(const char* name);
  DWORD (*removeDirectoryW)(const wchar_t* name);
  DWORD (*moveFileExA)(const char* name, const char* newName, DWORD flags);
  // The folder's first name that matches the pattern, then the next, until ERROR_NO_MORE_FILES.
  DWORD (*findFirstFileW)(const wchar_t* pattern, WIN32_FIND_DATAW& found, HANDLE& search);
  DWORD (*findNextFileW)(HANDLE search, WIN32_FIND_DATAW& found);
  void (*findClose)(HANDLE search);  // a search only reads, so its close loses nothing
  DWORD (*getFileAttributesA)(const char* name, DWORD& attributes);
  DWORD (*getFileAttributesW)(const wchar_t* name, DWORD& attributes);
  DWORD (*getFileInformationByHandle)(HANDLE file, BY_HANDLE_FILE_INFORMATION& information);
  DWORD (*getFileType)(HANDLE file, DWORD& type);
  DWORD (*getFileIdInfo)(HANDLE file, FILE_ID_INFO& information);
  // Folders and names. A text call gives the length it wrote, or the size it needs if that is more.
  DWORD (*getCurrentDirectoryW)(wchar_t* buffer, DWORD size, DWORD& length);
  DWORD (*getFullPathNameW)(const wchar_t* name, wchar_t* buffer, DWORD size, DWORD& length);
  DWORD (*getFinalPathNameByHandleW)(HANDLE file, wchar_t* buffer, DWORD size, DWORD& length);
  DWORD (*setCurrentDirectoryA)(const char* folder);
  // The text in upper case, by the invariant locale's rules. Gives the length it wrote.
  DWORD (*lcMapStringEx)(std::wstring_view text, wchar_t* buffer, int size, int& length);
  // The ANSI code page, and conversions between it and UTF-16. Each conversion gives the length it
  // wrote, or, with no buffer, the size it needs.
  void (*getACP)(UINT& codePage);
  DWORD(*wideCharToMultiByte)
  (DWORD flags, std::wstring_view text, char* buffer, int size, const char* defaultChar,
   BOOL* usedDefault, int& length);
  DWORD (*multiByteToWideChar)(std::string_view text, wchar_t* buffer, int size, int& length);
  // The lock of a folder
  DWORD (*createMutexA)(const char* name, HANDLE& mutex);
  DWORD (*waitForSingleObject)(HANDLE object, DWORD& result);
  // Child processes
  DWORD (*createJobObjectA)(HANDLE& job);
  DWORD (*setInformationJobObject)(HANDLE job, JOBOBJECT_EXTENDED_LIMIT_INFORMATION& limits);
  DWORD(*createProcessA)
  (char* commandLine, DWORD flags, STARTUPINFOA& startup, PROCESS_INFORMATION& process);
  DWORD (*assignProcessToJobObject)(HANDLE job, HANDLE process);
  DWORD (*terminateProcess)(HANDLE process, UINT exitCode);
  DWORD (*resumeThread)(HANDLE thread);
  DWORD (*getExitCodeProcess)(HANDLE process, DWORD& exitCode);
  DWORD (*terminateJobObject)(HANDLE job, UINT exitCode);
  // The index of the first object that is signalled.
  DWORD (*waitForMultipleObjects)(DWORD count, const HANDLE* objects, DWORD& result);
  // A cancel of the run: Control-C, Control-Break and the console's close reach the handler.
  DWORD (*setConsoleCtrlHandler)(PHANDLER_ROUTINE handler);
  DWORD (*createEventA)(HANDLE& event);  // manual reset, not signalled, without a name
  DWORD (*setEvent)(HANDLE event);
  void (*sleepForever)();  // never returns
  // The registry
  DWORD (*regOpenKeyExA)(HKEY root, const char* key, REGSAM access, HKEY& opened);
  DWORD (*regQueryValueExW)(HKEY key, const wchar_t* name, DWORD& type, BYTE* data, DWORD& size);
  DWORD (*regCloseKey)(HKEY key);
  // The process
  DWORD (*getStdHandle)(DWORD which, HANDLE& handle);
  void (*getCommandLineW)(const wchar_t*& commandLine);
  void (*getModuleHandleA)(HMODULE& module);  // the program's own: never fails
  DWORD (*setThreadStackGuarantee)(ULONG& size);
  void (*setUnhandledExceptionFilter)(LPTOP_LEVEL_EXCEPTION_FILTER filter);
  DWORD (*addVectoredExceptionHandler)(PVECTORED_EXCEPTION_HANDLER handler);
  void (*exitProcess)(UINT status);  // never returns
};

// The table the tool calls through: the system's own functions, unless a test program set others.
extern SystemCalls systemCalls;

// Makes the call through the table. Returns 0 or the system error code of its failure. Each call is
// made once, because signals do not interrupt Windows calls the way they interrupt POSIX ones.
template <typename... Parameters, typename... Arguments>
DWORD SystemCall(DWORD (*SystemCalls::*entry)(Parameters...), Arguments&&... arguments) {
  return (systemCalls.*entry)(arguments...);
}

// The error as the rest of the tool takes it.
inline SystemError SystemErrorOf(DWORD error) { return SystemError{error}; }

// Writes all the bytes, in as many writes as the system needs. `written` tells how many went out.
SystemError WriteWhole(HANDLE file, std::string_view bytes, std::size_t& written);

}  // namespace platform
