// Code addresses for the fatal report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace platform {

using CodeAddress = std::uintptr_t;

// Remembers the run's top-level routines. Caller lists stop at the first address in one of them.
void SetTopLevelRoutines(std::initializer_list<const void*> routines);

// Stores the return addresses of the active calls in `out`, innermost first, and returns their
// count. The first goes into the caller of CaptureCallers' caller, or `skip` routines further out.
// The list stops after `capacity` entries, or at an address in a top-level routine.
std::size_t CaptureCallers(std::size_t skip, CodeAddress* out, std::size_t capacity);

// Keeps a routine in a frame of its own, so that the fatal report lists it as a caller. The tool is
// compiled without tail calls (CMakeLists.txt), because a tail call would drop the frame too.
#if defined(_MSC_VER)
#define HLPMAP_ROUTINE __declspec(noinline)
#else
#define HLPMAP_ROUTINE __attribute__((noinline))
#endif

}  // namespace platform
