#pragma once

#include <string_view>

#include "common/short_text.h"
#include "platform/platform.h"

// The program that the registered 7-Zip folder holds.
inline constexpr std::string_view kSevenZipProgramName = "7z.exe";

// The 7-Zip folder from the registry's "Software\7-Zip" value "Path", looked up under
// HKEY_LOCAL_MACHINE and then HKEY_CURRENT_USER (which decides when it has the key), ending in a
// path separator where there is room. Logs its search, and whether 7z.exe is in the folder.
// Raises an error of the class ERegistryException for a "Path" that is not text, or whose bytes
// cannot be read.
ShortText LocateSevenZip(platform::Registry& registry);
