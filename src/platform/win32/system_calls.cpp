#include "platform/win32/system_calls.h"

namespace platform {
namespace {

// The error of a call: 0 where it succeeded, else the code that the system leaves for
// GetLastError. A failed call's error is never 0, because 0 would read as success.
DWORD ErrorOf(bool succeeded) {
  if (succeeded) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// A text call: the length it gave, 0 where it failed.
DWORD TextLength(DWORD written, DWORD& length) {
  length = written;
  return ErrorOf(written != 0);
}

DWORD Opened(HANDLE opened, HANDLE& handle) {
  handle = opened;
  return ErrorOf(opened != INVALID_HANDLE_VALUE);
}

}  // namespace

SystemCalls systemCalls = {
    .createFileA =
        [](const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags,
           HANDLE& handle) {
          return Opened(CreateFileA(name, access, share, nullptr, disposition, flags, nullptr),
                        handle);
        },
    .createFileW =
        [](const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags,
           HANDLE& handle) {
          return Opened(CreateFileW(name, access, share, nullptr, disposition, flags, nullptr),
                        handle);
        },
    .readFile =
        [](HANDLE file, void* buffer, DWORD size, DWORD& got) {
          got = 0;
          return ErrorOf(ReadFile(file, buffer, size, &got, nullptr));
        },
    .writeFile =
        [](HANDLE file, const void* bytes, DWORD size, DWORD& written) {
          written = 0;
          return ErrorOf(WriteFile(file, bytes, size, &written, nullptr));
        },
    .getFileSize =
        [](HANDLE file, LONGLONG& size) {
          LARGE_INTEGER bytes{};
          const DWORD error = ErrorOf(GetFileSizeEx(file, &bytes));
          size = bytes.QuadPart;
          return error;
        },
    .setFilePointer =
        [](HANDLE file, LONGLONG position) {
          LARGE_INTEGER distance;
          distance.QuadPart = position;
          return ErrorOf(SetFilePointerEx(file, distance, nullptr, FILE_BEGIN));
        },
    .setEndOfFile = [](HANDLE file) { return ErrorOf(SetEndOfFile(file)); },
    .closeHandle = [](HANDLE handle) { return ErrorOf(CloseHandle(handle)); },
    .deleteFileA = [](const char* name) { return ErrorOf(DeleteFileA(name)); },
    .deleteFileW = [](const wchar_t* name) { return ErrorOf(DeleteFileW(name)); },
    .createDirectoryA = [](const char* name) { return ErrorOf(CreateDirectoryA(name, nullptr)); },
    .removeDirectoryW = [](const wchar_t* name) { return ErrorOf(RemoveDirectoryW(name)); },
    .moveFileExA = [](const char* name, const char* newName,
                      DWORD flags) { return ErrorOf(MoveFileExA(name, newName, flags)); },
    .findFirstFileW =
        [](const wchar_t* pattern, WIN32_FIND_DATAW& found, HANDLE& search) {
          return Opened(FindFirstFileW(pattern, &found), search);
        },
    .findNextFileW = [](HANDLE search,
                        WIN32_FIND_DATAW& found) { return ErrorOf(FindNextFileW(search, &found)); },
    .findClose = [](HANDLE search) { static_cast<void>(FindClose(search)); },
    .getFileAttributesA =
        [](const char* name, DWORD& attributes) {
          attributes = GetFileAttributesA(name);
          return ErrorOf(attributes != INVALID_FILE_ATTRIBUTES);
        },
    .getFileAttributesW =
        [](const wchar_t* name, DWORD& attributes) {
          attributes = GetFileAttributesW(name);
          return ErrorOf(attributes != INVALID_FILE_ATTRIBUTES);
        },
    .getFileInformationByHandle =
        [](HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
          return ErrorOf(GetFileInformationByHandle(file, &information));
        },
    .getFileType =
        [](HANDLE file, DWORD& type) {
          // FILE_TYPE_UNKNOWN is also the type of a file of no known kind. Only an error set by
          // this call says that it failed.
          SetLastError(ERROR_SUCCESS);
          type = GetFileType(file);
          return type == FILE_TYPE_UNKNOWN ? GetLastError() : DWORD{ERROR_SUCCESS};
        },
    .getFileIdInfo =
        [](HANDLE file, FILE_ID_INFO& information) {
          return ErrorOf(
              GetFileInformationByHandleEx(file, FileIdInfo, &information, sizeof information));
        },
    .getCurrentDirectoryW =
        [](wchar_t* buffer, DWORD size, DWORD& length) {
          return TextLength(GetCurrentDirectoryW(size, buffer), length);
        },
    .getFullPathNameW =
        [](const wchar_t* name, wchar_t* buffer, DWORD size, DWORD& length) {
          return TextLength(GetFullPathNameW(name, size, buffer, nullptr), length);
        },
    .getFinalPathNameByHandleW =
        [](HANDLE file, wchar_t* buffer, DWORD size, DWORD& length) {
          return TextLength(GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED),
                            length);
        },
    .setCurrentDirectoryA =
        [](const char* folder) { return ErrorOf(SetCurrentDirectoryA(folder)); },
    .lcMapStringEx =
        [](std::wstring_view text, wchar_t* buffer, int size, int& length) {
          length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(),
                                 static_cast<int>(text.size()), buffer, size, nullptr, nullptr, 0);
          return ErrorOf(length != 0);
        },
    .getACP = [](UINT& codePage) { codePage = GetACP(); },
    .wideCharToMultiByte =
        [](DWORD flags, std::wstring_view text, char* buffer, int size, const char* defaultChar,
           BOOL* usedDefault, int& length) {
          length = WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()),
                                       buffer, size, defaultChar, usedDefault);
          return ErrorOf(length != 0);
        },
    .multiByteToWideChar =
        [](std::string_view text, wchar_t* buffer, int size, int& length) {
          length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                       buffer, size);
          return ErrorOf(length != 0);
        },
    .createMutexA =
        [](const char* name, HANDLE& mutex) {
          mutex = CreateMutexA(nullptr, FALSE, name);
          return ErrorOf(mutex != nullptr);
        },
    .waitForSingleObject =
        [](HANDLE object, DWORD& result) {
          result = WaitForSingleObject(object, INFINITE);
          return ErrorOf(result != WAIT_FAILED);
        },
    .createJobObjectA =
        [](HANDLE& job) {
          job = CreateJobObjectA(nullptr, nullptr);
          return ErrorOf(job != nullptr);
        },
    .setInformationJobObject =
        [](HANDLE job, JOBOBJECT_EXTENDED_LIMIT_INFORMATION& limits) {
          return ErrorOf(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                                 sizeof limits));
        },
    .createProcessA =
        [](char* commandLine, DWORD flags, STARTUPINFOA& startup, PROCESS_INFORMATION& process) {
          return ErrorOf(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, flags,
                                        nullptr, nullptr, &startup, &process));
        },
    .assignProcessToJobObject =
        [](HANDLE job, HANDLE process) { return ErrorOf(AssignProcessToJobObject(job, process)); },
    .terminateProcess = [](HANDLE process,
                           UINT exitCode) { return ErrorOf(TerminateProcess(process, exitCode)); },
    .resumeThread =
        [](HANDLE thread) { return ErrorOf(ResumeThread(thread) != static_cast<DWORD>(-1)); },
    .getExitCodeProcess =
        [](HANDLE process, DWORD& exitCode) {
          return ErrorOf(GetExitCodeProcess(process, &exitCode));
        },
    .terminateJobObject = [](HANDLE job,
                             UINT exitCode) { return ErrorOf(TerminateJobObject(job, exitCode)); },
    .waitForMultipleObjects =
        [](DWORD count, const HANDLE* objects, DWORD& result) {
          result = WaitForMultipleObjects(count, objects, FALSE, INFINITE);
          return ErrorOf(result != WAIT_FAILED);
        },
    .setConsoleCtrlHandler =
        [](PHANDLER_ROUTINE handler) { return ErrorOf(SetConsoleCtrlHandler(handler, TRUE)); },
    .createEventA =
        [](HANDLE& event) {
          event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
          return ErrorOf(event != nullptr);
        },
    .setEvent = [](HANDLE event) { return ErrorOf(SetEvent(event)); },
    .sleepForever =
        [] {
          for (;;) Sleep(INFINITE);
        },
    .regOpenKeyExA =
        [](HKEY root, const char* key, REGSAM access, HKEY& opened) {
          return static_cast<DWORD>(RegOpenKeyExA(root, key, 0, access, &opened));
        },
    .regQueryValueExW =
        [](HKEY key, const wchar_t* name, DWORD& type, BYTE* data, DWORD& size) {
          return static_cast<DWORD>(RegQueryValueExW(key, name, nullptr, &type, data, &size));
        },
    .regCloseKey = [](HKEY key) { return static_cast<DWORD>(RegCloseKey(key)); },
    .getStdHandle = [](DWORD which, HANDLE& handle) { return Opened(GetStdHandle(which), handle); },
    .getCommandLineW = [](const wchar_t*& commandLine) { commandLine = GetCommandLineW(); },
    .getModuleHandleA = [](HMODULE& module) { module = GetModuleHandleA(nullptr); },
    .setThreadStackGuarantee = [](ULONG& size) { return ErrorOf(SetThreadStackGuarantee(&size)); },
    // It gives the filter before it, or none.
    .setUnhandledExceptionFilter =
        [](LPTOP_LEVEL_EXCEPTION_FILTER filter) { SetUnhandledExceptionFilter(filter); },
    .addVectoredExceptionHandler =
        [](PVECTORED_EXCEPTION_HANDLER handler) {
          return ErrorOf(AddVectoredExceptionHandler(1, handler) != nullptr);
        },
    .exitProcess = [](UINT status) { ExitProcess(status); },
};

}  // namespace platform
