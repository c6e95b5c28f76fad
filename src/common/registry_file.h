// Registry export files ("REGEDIT4" or "Windows Registry Editor Version 5.00" text), which stand
// in for the Windows registry on POSIX.
#pragma once

#include <string_view>

#include "platform/registry.h"

// What the file leaves of one value of the key at `keyPath`. "" names the default value; the key
// path is a full one ("HKEY_CURRENT_USER\Software\7-Zip"). One pass reads the file and keeps that
// value alone:
// - the key is found where a section names it;
// - "[-KEY]" of that key or one above it deletes the key with its value;
// - "NAME=-" deletes the value.
// Paths and names compare without regard to case. A file without a known first line holds no key.
// A line that cannot be parsed is skipped. The text may be UTF-8, or UTF-16LE with a byte-order
// mark. Strings arrive as UTF-8.
platform::RegistryLookup LookUpRegistryFile(std::string_view text, std::string_view keyPath,
                                            std::string_view valueName);
