// The Windows table's entries, counted, and failed as the schedule says: with the error code of
// the way, or, for a short transfer, with half the bytes asked for.
#include "failing_calls/failing_calls.h"
#include "platform/win32/system_calls.h"

namespace failing_calls {
namespace {

using platform::SystemCalls;

// The system's own entries, which the counted ones pass on to.
const SystemCalls system = platform::systemCalls;

DWORD ErrorOf(Way way) { return way == Way::kFull ? ERROR_DISK_FULL : ERROR_GEN_FAILURE; }

// The entry `Entry`, counted under `name`, failing with the error code of its way.
template <auto Entry, EntryName name>
struct Counted;
template <typename... Parameters, DWORD (*SystemCalls::*Entry)(Parameters...), EntryName name>
struct Counted<Entry, name> {
  static DWORD Call(Parameters... arguments) {
    const Way way = Next(name.text);
    if (way != Way::kNone) return ErrorOf(way);
    return (system.*Entry)(arguments...);
  }
};

// An entry that moves bytes, the count of them its third parameter, counted by NextTransfer.
template <auto Entry, EntryName name, bool writes>
struct Moving;
template <typename Bytes, DWORD (*SystemCalls::*Entry)(HANDLE, Bytes, DWORD, DWORD&),
          EntryName name, bool writes>
struct Moving<Entry, name, writes> {
  static DWORD Call(HANDLE file, Bytes bytes, DWORD size, DWORD& moved) {
    const Way way = NextTransfer(name.text, size, writes);
    if (way != Way::kNone) return ErrorOf(way);
    return (system.*Entry)(file, bytes, size, moved);
  }
};

void ExitProcess(UINT status) {
  ReportCalls();
  system.exitProcess(status);
}

#define COUNTED(entry) .entry = Counted<&SystemCalls::entry, #entry>::Call

const SystemCalls counted = {
    COUNTED(createFileA),
    COUNTED(createFileW),
    .readFile = Moving<&SystemCalls::readFile, "readFile", false>::Call,
    .writeFile = Moving<&SystemCalls::writeFile, "writeFile", true>::Call,
    COUNTED(getFileSize),
    COUNTED(setFilePointer),
    COUNTED(setEndOfFile),
    COUNTED(closeHandle),
    COUNTED(deleteFileA),
    COUNTED(getFileAttributesA),
    COUNTED(getFileAttributesW),
    COUNTED(getFileInformationByHandle),
    COUNTED(getFileType),
    COUNTED(getFileIdInfo),
    COUNTED(getCurrentDirectoryW),
    COUNTED(getFullPathNameW),
    COUNTED(getFinalPathNameByHandleW),
    COUNTED(setCurrentDirectoryA),
    COUNTED(charUpperBuffW),
    COUNTED(getACP),
    COUNTED(wideCharToMultiByte),
    COUNTED(multiByteToWideChar),
    COUNTED(createMutexA),
    COUNTED(waitForSingleObject),
    COUNTED(createJobObjectA),
    COUNTED(setInformationJobObject),
    COUNTED(createProcessA),
    COUNTED(assignProcessToJobObject),
    COUNTED(terminateProcess),
    COUNTED(resumeThread),
    COUNTED(getExitCodeProcess),
    COUNTED(regOpenKeyExA),
    COUNTED(regQueryValueExW),
    COUNTED(regCloseKey),
    COUNTED(getStdHandle),
    COUNTED(getCommandLineW),
    COUNTED(getModuleHandleA),
    COUNTED(setThreadStackGuarantee),
    COUNTED(setUnhandledExceptionFilter),
    COUNTED(addVectoredExceptionHandler),
    .exitProcess = ExitProcess,
};
#undef COUNTED

}  // namespace

void ArmTable() { platform::systemCalls = counted; }

void WriteError(const char* text, std::size_t size) {
  DWORD written = 0;
  ::WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

}  // namespace failing_calls
