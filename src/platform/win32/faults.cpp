// The unhandled exception filter hands processor faults, and other exceptions, to the reporter.
#include "platform/system_error.h"
#include "platform/win32/system_calls.h"

namespace platform {
namespace {

FaultReporter reporter = nullptr;

Fault FaultOf(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION: return Fault::kAccessViolation;
    case EXCEPTION_STACK_OVERFLOW: return Fault::kStackOverflow;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return Fault::kIntegerDivideByZero;
    case EXCEPTION_INT_OVERFLOW: return Fault::kIntegerOverflow;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK: return Fault::kFloatingPoint;
    case EXCEPTION_PRIV_INSTRUCTION: return Fault::kPrivilegedInstruction;
    // Control-C exit is among them. A code with both top bits set is of error severity.
    default:
      return (code & 0xC0000000) == 0xC0000000 ? Fault::kSevereException : Fault::kOtherException;
  }
}

LONG WINAPI HandleFault(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  reporter(FaultOf(record.ExceptionCode), reinterpret_cast<CodeAddress>(record.ExceptionAddress));
  return EXCEPTION_EXECUTE_HANDLER;
}

// The runtime's filter around main resumes these exceptions, so they never reach the unhandled
// exception filter. Nothing in the program handles them. So they are reported when they are raised.
LONG WINAPI HandleResumedFault(EXCEPTION_POINTERS* exception) {
  switch (exception->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_INVALID_HANDLE: return HandleFault(exception);
    default: return EXCEPTION_CONTINUE_SEARCH;
  }
}

}  // namespace

void InstallFaultHandler(FaultReporter faultReporter) {
  reporter = faultReporter;
  // Room on the stack for the report after a stack overflow. Where the system refuses it, a stack
  // overflow ends the run the way the system ends it.
  ULONG guarantee = 64 * 1024;
  SystemCall(&SystemCalls::setThreadStackGuarantee, guarantee);
  systemCalls.setUnhandledExceptionFilter(HandleFault);
  // Where the system refuses this handler, those exceptions are resumed.
  SystemCall(&SystemCalls::addVectoredExceptionHandler, HandleResumedFault);
}

}  // namespace platform
