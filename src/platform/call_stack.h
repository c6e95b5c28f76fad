// Code addresses for the fatal report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace platform {

using CodeAddress = std::uintptr_t;

// Remembers the routines that make up the run's top-level sequence. Caller lists stop at the
// first address in one of them.
void SetTopLevelRoutines(std::initializer_list<const void*> routines);

// Stores the return addresses of the active calls, innermost first, and returns how many. The
// first is the return address into the caller of the routine that called CaptureCallers; `skip`
// starts that many routines further out. The list stops after `capacity` entries, or once it
// holds an address in a top-level routine.
std::size_t CaptureCallers(std::size_t skip, CodeAddress* out, std::size_t capacity);

// Keeps a routine a frame of its own, so that the fatal report lists it as a caller however the
// compiler optimises. The tool is compiled without tail calls (CMakeLists.txt), which would drop
// its frame too.
#if defined(_MSC_VER)
#define HLPMAP_ROUTINE __declspec(noinline)
#else
#define HLPMAP_ROUTINE __attribute__((noinline))
#endif

}  // namespace platform
