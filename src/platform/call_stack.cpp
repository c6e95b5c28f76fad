// Caller lists come from the compiler's unwinder, native and MinGW-w64 alike. It visits the frames
// innermost first, CaptureCallers' own first. Each gives the return address into one routine. A
// frame is in a top-level routine where its code region starts at that routine's address. That
// holds only while GCC keeps functions whole (-fno-reorder-blocks-and-partition, CMakeLists.txt).
#include "platform/call_stack.h"

#include <unwind.h>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

std::vector<const void*> topLevelRoutines;

struct Walk {
  std::size_t skip;
  CodeAddress* out;
  std::size_t capacity;
  std::size_t count = 0;
};

_Unwind_Reason_Code VisitFrame(_Unwind_Context* context, void* data) {
  auto& walk = *static_cast<Walk*>(data);
  if (walk.skip > 0) {
    --walk.skip;
    return _URC_NO_REASON;
  }
  const auto regionStart = reinterpret_cast<const void*>(_Unwind_GetRegionStart(context));
  bool inTopLevel = std::find(topLevelRoutines.begin(), topLevelRoutines.end(), regionStart) !=
                    topLevelRoutines.end();
#ifdef _WIN32
  // The Windows unwinder gives the start of the routine of the frame before this one. So here a
  // top-level start means that the address listed last lies in a top-level routine.
  if (inTopLevel && walk.count > 0) return _URC_END_OF_STACK;
  inTopLevel = false;
#endif
  if (walk.count == walk.capacity) return _URC_END_OF_STACK;
  walk.out[walk.count++] = static_cast<CodeAddress>(_Unwind_GetIP(context));
  return inTopLevel ? _URC_END_OF_STACK : _URC_NO_REASON;
}

}  // namespace

void SetTopLevelRoutines(std::initializer_list<const void*> routines) {
  topLevelRoutines = routines;
}

std::size_t CaptureCallers(std::size_t skip, CodeAddress* out, std::size_t capacity) {
  // Skips this function's own frame and its caller's.
  Walk walk{skip + 2, out, capacity};
  _Unwind_Backtrace(VisitFrame, &walk);
  return walk.count;
}

}  // namespace platform
