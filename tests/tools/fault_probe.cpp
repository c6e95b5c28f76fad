// Starts up as hlpmap does, then faults on purpose: "access" reads through an invalid pointer,
// "stack" recurses until the stack runs out.
#include <cstdint>
#include <string>

#include "driver/start_up.h"

namespace {

// Not null, so that the undefined-behaviour checks of a sanitized build let the read reach the
// processor, which faults on this unmapped page.
volatile std::uintptr_t invalidAddress = 16;
volatile bool keepGoing = true;

int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return (keepGoing ? Recurse(depth + 1) : 0) + frame[0];
}

int Probe(int argc, char** argv) {
  std::vector<std::string> arguments = StartUp(argc, argv, {reinterpret_cast<const void*>(&Probe)});
  std::string what = arguments.empty() ? "" : arguments.front();
  if (what == "access") return *reinterpret_cast<int*>(invalidAddress);
  if (what == "stack") return Recurse(0);
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return Probe(argc, argv); }
