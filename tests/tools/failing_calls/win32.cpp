// The Windows table's entries, counted, and failed as the schedule says: with the error code of
// the way, or, for a short transfer, with half the bytes asked for.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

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

// The text as the report shows it: a UTF-16 one with its printable characters of 7-bit ASCII,
// "?" for the others (a registry text's last NUL among them); the test's names are ASCII.
std::string Narrow(std::wstring_view text) {
  std::string narrow;
  for (wchar_t unit : text) narrow += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
  return narrow;
}

template <typename Argument>
constexpr bool kIsHandle = std::is_same_v<Argument, HANDLE> || std::is_same_v<Argument, HKEY>;

// What an argument names (failing_calls.h): a file, folder or text by itself; a handle or key by
// what it was opened on; nothing else.
template <typename Argument>
std::string NameIn(const Argument& argument) {
  if constexpr (std::is_same_v<Argument, const char*>) {
    return argument != nullptr ? argument : "";
  } else if constexpr (std::is_same_v<Argument, const wchar_t*>) {
    return argument != nullptr ? Narrow(argument) : "";
  } else if constexpr (std::is_same_v<Argument, std::string_view>) {
    return std::string(argument);
  } else if constexpr (std::is_same_v<Argument, std::wstring_view>) {
    return Narrow(argument);
  } else if constexpr (kIsHandle<Argument>) {
    return subject::Of(reinterpret_cast<std::intptr_t>(argument));
  } else {
    return "";
  }
}

// A buffer for the call to fill: without one, the call asks for the size it needs.
template <typename Argument>
bool NoBuffer(const Argument& argument) {
  if constexpr (std::is_same_v<Argument, char*> || std::is_same_v<Argument, wchar_t*> ||
                std::is_same_v<Argument, BYTE*>) {
    return argument == nullptr;
  } else {
    return false;
  }
}

// The first name among the arguments, names before handles: a registry value by its own name,
// not its key's.
template <typename... Arguments>
std::string SubjectOf(const Arguments&... arguments) {
  std::string name;
  for (bool handles : {false, true}) {
    ((name = name.empty() && kIsHandle<Arguments> == handles ? NameIn(arguments) : name), ...);
  }
  return (NoBuffer(arguments) || ...) ? name + " (size)" : name;
}

// Names the handles that a call gave after what it acted on, or else after the call.
template <typename Parameter, typename Argument>
void NameGiven(const Argument& argument, const std::string& name) {
  if constexpr (std::is_same_v<Parameter, HANDLE&> || std::is_same_v<Parameter, HKEY&>) {
    subject::Name(reinterpret_cast<std::intptr_t>(argument), name);
  } else if constexpr (std::is_same_v<Parameter, PROCESS_INFORMATION&>) {
    subject::Name(reinterpret_cast<std::intptr_t>(argument.hProcess), name);
    subject::Name(reinterpret_cast<std::intptr_t>(argument.hThread), name);
  }
}

// The entry `Entry`, counted under `name`, failing with the error code of its way.
template <auto Entry, EntryName name>
struct Counted;
template <typename... Parameters, DWORD (*SystemCalls::*Entry)(Parameters...), EntryName name>
struct Counted<Entry, name> {
  static DWORD Call(Parameters... arguments) {
    return CallOn(SubjectOf(arguments...), arguments...);
  }
  // As Call, for a call that acts on `subject`.
  static DWORD CallOn(const std::string& subject, Parameters... arguments) {
    const Way way = Next(name.text, subject);
    if (way != Way::kNone) return ErrorOf(way);
    const DWORD error = (system.*Entry)(arguments...);
    if (error == ERROR_SUCCESS) {
      (NameGiven<Parameters>(arguments, subject.empty() ? name.text : subject), ...);
    }
    return error;
  }
};

// An entry that moves bytes, the count of them its third parameter, counted by NextTransfer.
template <auto Entry, EntryName name, bool writes>
struct Moving;
template <typename Bytes, DWORD (*SystemCalls::*Entry)(HANDLE, Bytes, DWORD, DWORD&),
          EntryName name, bool writes>
struct Moving<Entry, name, writes> {
  static DWORD Call(HANDLE file, Bytes bytes, DWORD size, DWORD& moved) {
    const std::intptr_t handle = reinterpret_cast<std::intptr_t>(file);
    const Way way = NextTransfer(name.text, subject::Of(handle), size, writes);
    if (way != Way::kNone) return ErrorOf(way);
    const DWORD error = (system.*Entry)(file, bytes, size, moved);
    if (error == ERROR_SUCCESS && writes) subject::Written(handle);
    return error;
  }
};

// Counted as the others are; the handle it gives is named after its stream.
DWORD StdHandle(DWORD which, HANDLE& handle) {
  const DWORD error = Counted<&SystemCalls::getStdHandle, "getStdHandle">::Call(which, handle);
  if (error == ERROR_SUCCESS) {
    subject::Name(reinterpret_cast<std::intptr_t>(handle),
                  which == STD_OUTPUT_HANDLE  ? "standard output"
                  : which == STD_ERROR_HANDLE ? "standard error"
                                              : "standard input");
  }
  return error;
}

// Counted as the others are, under the name of its close (failing_calls.h).
DWORD CloseHandle(HANDLE handle) {
  return Counted<&SystemCalls::closeHandle, "closeHandle">::CallOn(
      subject::OfClose(reinterpret_cast<std::intptr_t>(handle)), handle);
}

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
    .closeHandle = CloseHandle,
    COUNTED(deleteFileA),
    COUNTED(deleteFileW),
    COUNTED(createDirectoryA),
    COUNTED(removeDirectoryW),
    COUNTED(moveFileExA),
    COUNTED(findFirstFileW),
    COUNTED(findNextFileW),
    .findClose = system.findClose,
    COUNTED(getFileAttributesA),
    COUNTED(getFileAttributesW),
    COUNTED(getFileInformationByHandle),
    COUNTED(getFileType),
    COUNTED(getFileIdInfo),
    COUNTED(getCurrentDirectoryW),
    COUNTED(getFullPathNameW),
    COUNTED(getFinalPathNameByHandleW),
    COUNTED(setCurrentDirectoryA),
    COUNTED(lcMapStringEx),
    .getACP = system.getACP,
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
    COUNTED(terminateJobObject),
    COUNTED(waitForMultipleObjects),
    COUNTED(setConsoleCtrlHandler),
    COUNTED(createEventA),
    COUNTED(setEvent),
    .sleepForever = system.sleepForever,
    COUNTED(regOpenKeyExA),
    COUNTED(regQueryValueExW),
    COUNTED(regCloseKey),
    .getStdHandle = StdHandle,
    .getCommandLineW = system.getCommandLineW,
    .getModuleHandleA = system.getModuleHandleA,
    COUNTED(setThreadStackGuarantee),
    .setUnhandledExceptionFilter = system.setUnhandledExceptionFilter,
    COUNTED(addVectoredExceptionHandler),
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
