// Starts up as hlpmap does, then faults on purpose: "access" reads through an invalid pointer,
// "stack" recurses until the stack runs out.
#include <cstring>
#include <string>

#include "driver/start_up.h"

namespace {

int* volatile invalidPointer = nullptr;
volatile bool keepGoing = true;

int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return (keepGoing ? Recurse(depth + 1) : 0) + frame[0];
}

int Probe(int argc, char** argv) {
  std::vector<std::string> arguments = StartUp(argc, argv, reinterpret_cast<const void*>(&Probe));
  std::string what = arguments.empty() ? "" : arguments.front();
  if (what == "access") return *invalidPointer;
  if (what == "stack") return Recurse(0);
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return Probe(argc, argv); }
