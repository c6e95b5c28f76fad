// Registry export files ("REGEDIT4" or "Windows Registry Editor Version 5.00" text), which stand
// in for the Windows registry on POSIX.
#pragma once

#include <string_view>

#include "platform/registry.h"

// What one pass of the file leaves of a value ("" for the default) of the key at the full `keyPath`
// ("HKEY_CURRENT_USER\Software\7-Zip"). A section names the key. "[-KEY]" of it or of a key above
// deletes it. "NAME=-" deletes the value. Paths and names compare without regard to ASCII case. A
// file without a known first line holds no key. A line that cannot be parsed is skipped. The text
// is UTF-8, or UTF-16LE with a byte-order mark. Strings arrive as UTF-8.
platform::RegistryLookup LookUpRegistryFile(std::string_view text, std::string_view keyPath,
                                            std::string_view valueName);
