// The process itself: its command line, its end, and where its code was loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/call_stack.h"

namespace platform {

// The whole command line as one text, where the system hands it over so (Windows). Nothing where
// the arguments arrive split (POSIX): argv is then used as it is.
std::optional<std::string> RawCommandLine();

// Ends the process at once with the status as its exit code. Nothing is flushed or closed.
[[noreturn]] void EndProcess(std::int32_t status);

// The address as an offset from where the program was loaded, so that it can be looked up in the
// executable (addr2line -e hlpmap 0xOFFSET).
std::uint32_t ReportOffset(CodeAddress address);

}  // namespace platform
