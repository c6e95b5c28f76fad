// Registry export files ("REGEDIT4" or "Windows Registry Editor Version 5.00" text), which stand
// in for the Windows registry on POSIX.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace platform {

// What the file leaves of one value ("" is the default value) of the key at `keyPath`, its full
// path ("HKEY_CURRENT_USER\Software\7-Zip"), read in one pass that keeps that value alone: the
// key is found where a section names it, "[-KEY]" of that key or one above it deletes it with its
// value, and "NAME=-" deletes the value. Paths and names compare without regard to case. A file
// without a known first line holds no key; a line that cannot be parsed is skipped. Text may be
// UTF-8 or UTF-16LE with a byte-order mark; strings arrive as UTF-8.
RegistryLookup LookUpRegistryFile(std::string_view text, std::string_view keyPath,
                                  std::string_view valueName);

}  // namespace platform
