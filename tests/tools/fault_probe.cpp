// Starts up as hlpmap does, then faults on purpose: "access" reads through an invalid pointer,
// "stack" recurses until the stack runs out, "divide" divides by zero, "illegal" runs an undefined
// instruction and "privileged" one that only the kernel may run. On Windows, "raise" raises the
// exception whose code follows, in hexadecimal.
#include <cstdint>
#include <string>

#include "driver/start_up.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Not null, so that the undefined-behaviour checks of a sanitized build let the read reach the
// processor, which faults on this unmapped page.
volatile std::uintptr_t invalidAddress = 16;
volatile bool keepGoing = true;
volatile int dividend = 7;
volatile int zero = 0;

int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return (keepGoing ? Recurse(depth + 1) : 0) + frame[0];
}

// Not inlined into main, so that a fault's address lies in this routine; without the
// undefined-behaviour checks of a sanitized build, so that the division reaches the processor.
[[gnu::noinline, gnu::no_sanitize_undefined]] int Probe(int argc, char** argv) {
  std::vector<std::string> arguments = StartUp(argc, argv, {reinterpret_cast<const void*>(&Probe)});
  std::string what = arguments.empty() ? "" : arguments.front();
  if (what == "access") return *reinterpret_cast<int*>(invalidAddress);
  if (what == "stack") return Recurse(0);
  if (what == "divide") return dividend / zero;
  if (what == "illegal") __builtin_trap();
  if (what == "privileged") asm volatile("hlt");
#ifdef _WIN32
  if (what == "raise" && arguments.size() == 2) {
    RaiseException(std::stoul(arguments[1], nullptr, 16), 0, 0, nullptr);
  }
#endif
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return Probe(argc, argv); }
