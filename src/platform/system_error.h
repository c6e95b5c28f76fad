// How a call of the platform layer fails, and the faults that end the process. The layer has a
// header for each concern. posix/ and win32/ implement each header, mostly in a file of the same
// name. Each side makes every system call through its one table (system_calls.h). On both sides, a
// call that can fail returns a SystemError. What it gives back comes through its last parameters.
#pragma once

#include <cstdint>

#include "platform/call_stack.h"

namespace platform {

// A Windows system error code. Named here are the codes that the POSIX side gives and those that
// the error mapping treats apart. Windows may give any other. A caller that drops one says why.
enum class [[nodiscard]] SystemError : std::uint32_t{};
constexpr std::uint32_t Code(SystemError error) { return static_cast<std::uint32_t>(error); }
constexpr SystemError kSuccess{0};
constexpr SystemError kErrorFileNotFound{2};
constexpr SystemError kErrorPathNotFound{3};
constexpr SystemError kErrorTooManyOpenFiles{4};
constexpr SystemError kErrorAccessDenied{5};
constexpr SystemError kErrorInvalidHandle{6};
constexpr SystemError kErrorWriteProtect{19};  // the first of the device errors, 19 to 31
constexpr SystemError kErrorGenFailure{31};    // the last of them
constexpr SystemError kErrorSharingViolation{32};
constexpr SystemError kErrorInvalidParameter{87};
constexpr SystemError kErrorDiskFull{112};
constexpr SystemError kErrorNegativeSeek{131};
constexpr SystemError kErrorDirNotEmpty{145};
constexpr SystemError kErrorAlreadyExists{183};
// A program that ran but did not end by itself with exit code 0.
constexpr SystemError kErrorProcessAborted{1067};
// A name that the ANSI code page can spell only with a look-alike (see AnsiName).
constexpr SystemError kErrorNoUnicodeTranslation{1113};
// A POSIX error without a Windows counterpart comes back as this plus errno. The sum is clear of
// every number that the error table names.
constexpr std::uint32_t kErrorFromErrno = 10000;

// A processor fault, or a system exception that nothing handles. The error table numbers each kind.
enum class Fault {
  kAccessViolation,  // an invalid memory access, or an illegal instruction
  kStackOverflow,
  kIntegerDivideByZero,
  kIntegerOverflow,
  kFloatingPoint,
  kPrivilegedInstruction,
  kSevereException,  // Control-C exit, and any other exception of error severity
  kOtherException,
};

// Called with the kind of fault and the address of the faulting instruction. It must end the
// process, and may use async-signal-safe calls only.
using FaultReporter = void (*)(Fault fault, CodeAddress address);

// Routes faults to the reporter (faults.cpp of each system).
void InstallFaultHandler(FaultReporter reporter);

}  // namespace platform
