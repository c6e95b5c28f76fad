// Processor faults arrive as signals. The handler hands them over to the reporter. It runs on a
// stack of its own, so that a stack overflow can be reported too.
#include <signal.h>
#include <sys/resource.h>

#include "platform/posix/system_calls.h"
#include "platform/process.h"
#include "platform/system_error.h"

namespace platform {
namespace {

FaultReporter reporter = nullptr;
CodeAddress stackTop = 0;
CodeAddress stackLimit = 0;

// A fault on an address just below the stack in use is the stack running out.
bool OnStackGuard(CodeAddress faultAddress) {
  constexpr CodeAddress kGuardRoom = 1 << 20;
  return faultAddress < stackTop && stackTop - faultAddress <= stackLimit + kGuardRoom;
}

Fault FaultOf(int signal, const siginfo_t& info) {
  if (signal == SIGFPE) {
    if (info.si_code == FPE_INTDIV) return Fault::kIntegerDivideByZero;
    if (info.si_code == FPE_INTOVF) return Fault::kIntegerOverflow;
    return Fault::kFloatingPoint;
  }
  if (signal == SIGSEGV && OnStackGuard(reinterpret_cast<CodeAddress>(info.si_addr))) {
    return Fault::kStackOverflow;
  }
  return Fault::kAccessViolation;
}

CodeAddress FaultingInstruction(const void* context) {
  const auto& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__APPLE__) && defined(__x86_64__)
  return static_cast<CodeAddress>(machine->__ss.__rip);
#elif defined(__APPLE__) && defined(__aarch64__)
  return static_cast<CodeAddress>(machine->__ss.__pc);
#elif defined(__x86_64__)
  return static_cast<CodeAddress>(machine.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<CodeAddress>(machine.pc);
#else
  (void)machine;
  return 0;
#endif
}

void HandleFault(int signal, siginfo_t* info, void* context) {
  reporter(FaultOf(signal, *info), FaultingInstruction(context));
}

}  // namespace

void InstallFaultHandler(FaultReporter faultReporter) {
  reporter = faultReporter;
  int marker = 0;
  stackTop = reinterpret_cast<CodeAddress>(&marker);
  // Without a stack limit, every fault near the stack counts as its overflow. Without the alternate
  // stack or the handlers, a fault ends the run the way the system ends it. The system refuses none
  // of these calls as they are made here.
  rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
  SystemCall(&SystemCalls::getrlimit, RLIMIT_STACK, limit);
  stackLimit = limit.rlim_cur == RLIM_INFINITY ? CodeAddress{1} << 32
                                               : static_cast<CodeAddress>(limit.rlim_cur);
  ReportOffset(0);  // learns the load address now, not inside a signal handler

  static char alternateStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  SystemCall(&SystemCalls::sigaltstack, stack);

  struct sigaction action {};
  action.sa_sigaction = HandleFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    struct sigaction previous {};
    SystemCall(&SystemCalls::sigaction, signal, action, previous);
  }
}

}  // namespace platform
