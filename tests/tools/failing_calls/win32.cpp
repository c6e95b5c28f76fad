// The Windows table's entries, counted, and failed as the schedule says: with the error code of
// the way, or, for a short transfer, with half the bytes asked for.
#include "failing_calls/failing_calls.h"
#include "platform/win32/system_calls.h"

namespace failing_calls {
namespace {

using platform::SystemCalls;

// The system's own entries, which the counted ones pass on to.
const SystemCalls system = platform::systemCalls;

// An interrupted call gets the same code as a plain error here. A short way never arrives: the
// transfers deal with it first, and for the other entries, which pass no size, Next does not let
// it apply.
DWORD ErrorOf(Way way) { return way == Way::kFull ? ERROR_DISK_FULL : ERROR_GEN_FAILURE; }

// The entry `Entry`, counted under `name`, failing with the error code of its way.
template <auto Entry, const char* name>
struct Counted;
// Fits only entries that return a DWORD. The parameter types are deduced from the member pointer,
// so Call has exactly the type of the field it fills, with reference parameters still bound to the
// caller's variables.
template <typename... Parameters, DWORD (*SystemCalls::*Entry)(Parameters...), const char* name>
struct Counted<Entry, name> {
  static DWORD Call(Parameters... arguments) {
    // With no size given, 0 is passed: "short" and "full" do not apply, and only "error" and
    // "interrupted" can fail such an entry.
    const Way way = Next(name);
    // The code is handed back as the entry's result, not through SetLastError. The system's
    // function is skipped, so a failed closeHandle leaves the handle open and a failed
    // terminateProcess leaves the process running.
    if (way != Way::kNone) return ErrorOf(way);
    return (system.*Entry)(arguments...);
  }
};

// The entries that move bytes: a short transfer moves half of them.
template <const char* name>
DWORD ReadFile(HANDLE file, void* buffer, DWORD size, DWORD& got) {
  // Counted as one call whatever its size. The missing third argument means a read, so a schedule
  // such as "4 full" that falls on it lets it pass unharmed.
  const Way way = Next(name, size);
  // Next gives this way only for two bytes or more, so the half is at least 1: 2 becomes 1, 5
  // becomes 2. A request for 0 bytes, which would look like the end of the file, cannot arise from
  // the halving.
  if (way == Way::kShort)
    size /= 2;
  else if (way != Way::kNone)
    return ErrorOf(way);
  // Runs for whole and short reads alike, so got always comes from the system here; after an
  // outright failure it keeps the caller's value.
  return system.readFile(file, buffer, size, got);
}

template <const char* name>
DWORD WriteFile(HANDLE file, const void* bytes, DWORD size, DWORD& written) {
  // Passing true is what lets a full disk strike this call.
  const Way way = Next(name, size, true);
  // A full disk is an outright failure and leaves the file untouched, while a short write really
  // puts the first half of the bytes there and reports success.
  if (way == Way::kShort)
    size /= 2;
  else if (way != Way::kNone)
    return ErrorOf(way);
  // Of 256 bytes, a short write hands over 128; the caller learns this from written alone, as the
  // result is that of a write that went well.
  return system.writeFile(file, bytes, size, written);
}

// Stands apart from the counted entries: it returns nothing, so it could not report an error, and
// it does not show up in the list of calls.
void ExitProcess(UINT status) {
  // The list lives in this process's memory, so it has to be written out before the process ends.
  ReportCalls();
  system.exitProcess(status);
}

#define NAMED(entry) constexpr char entry##Name[] = #entry;
// Each use defines an array with static storage, which a template argument of pointer type needs:
// NAMED(readFile) gives readFileName, holding "readFile". A new counted entry needs its name here
// and its line in the table below, where designators must keep the order of the fields in
// SystemCalls.
NAMED(createFileA)
NAMED(createFileW) NAMED(readFile) NAMED(writeFile) NAMED(getFileSize) NAMED(setFilePointer)
    NAMED(setEndOfFile) NAMED(closeHandle) NAMED(deleteFileA) NAMED(getFileAttributesA)
        NAMED(getFileAttributesW) NAMED(getFileInformationByHandle) NAMED(getCurrentDirectoryW)
            NAMED(getFullPathNameW) NAMED(getFinalPathNameByHandleW) NAMED(setCurrentDirectoryA)
                NAMED(charUpperBuffW) NAMED(getACP) NAMED(wideCharToMultiByte)
                    NAMED(multiByteToWideChar) NAMED(createMutexA) NAMED(waitForSingleObject)
                        NAMED(createJobObjectA) NAMED(setInformationJobObject) NAMED(createProcessA)
                            NAMED(assignProcessToJobObject) NAMED(terminateProcess)
                                NAMED(resumeThread) NAMED(getExitCodeProcess) NAMED(regOpenKeyExA)
                                    NAMED(regQueryValueExW) NAMED(regCloseKey) NAMED(getStdHandle)
                                        NAMED(getCommandLineW) NAMED(getModuleHandleA)
                                            NAMED(setThreadStackGuarantee)
                                                NAMED(setUnhandledExceptionFilter)
#undef NAMED

#define COUNTED(entry) .entry = Counted<&SystemCalls::entry, entry##Name>::Call

                                                    const SystemCalls counted = {
                                                        COUNTED(createFileA),
                                                        COUNTED(createFileW),
                                                        .readFile = ReadFile<readFileName>,
                                                        .writeFile = WriteFile<writeFileName>,
                                                        COUNTED(getFileSize),
                                                        COUNTED(setFilePointer),
                                                        COUNTED(setEndOfFile),
                                                        COUNTED(closeHandle),
                                                        COUNTED(deleteFileA),
                                                        COUNTED(getFileAttributesA),
                                                        COUNTED(getFileAttributesW),
                                                        COUNTED(getFileInformationByHandle),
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
                                                        .exitProcess = ExitProcess,
};
#undef COUNTED

}  // namespace

// Until this runs, calls go straight to the system and are not counted. It copies the table whole,
// and the saved copy in system stays as it was, so the counted entries do not call themselves.
void ArmTable() { platform::systemCalls = counted; }

// Calls the Windows functions directly, so writing the report neither adds to the list nor meets
// the scheduled failure. The leading colons are needed because this namespace has a WriteFile
// template of its own.
void WriteError(const char* text, std::size_t size) {
  // WriteFile requires somewhere to put the count when it is given no OVERLAPPED structure, though
  // the count is not used here.
  DWORD written = 0;
  ::WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

}  // namespace failing_calls
