// Registry export files ("REGEDIT4" or "Windows Registry Editor Version 5.00" text), which stand
// in for the Windows registry on POSIX.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// Values by lower-case name ("" is the default value), keys by lower-case full path.
using RegistryValues = std::map<std::string, RegistryValue>;
using RegistryKeys = std::map<std::string, RegistryValues>;

// Applies the file to `keys`: sections create keys, values are set, "[-KEY]" and "NAME=-"
// delete. A file without a known first line changes nothing; a line that cannot be parsed is
// skipped. Text may be UTF-8 or UTF-16LE with a byte-order mark; strings arrive as UTF-8.
void ApplyRegistryFile(std::string_view text, RegistryKeys& keys);

std::string LowerCase(std::string_view text);

}  // namespace platform
