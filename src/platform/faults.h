// Processor faults, and exceptions of the system that nothing handles.
#pragma once

#include "platform/call_stack.h"

namespace platform {

// What went wrong. The error table gives each kind its number.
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

// Routes faults (invalid memory access, illegal instruction, stack overflow, ...) to the reporter.
void InstallFaultHandler(FaultReporter reporter);

}  // namespace platform
