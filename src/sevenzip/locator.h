#pragma once

#include <string>
#include <string_view>

#include "common/short_text.h"
#include "platform/registry.h"

// The program that the registered 7-Zip folder holds.
inline constexpr std::string_view kSevenZipProgramName = "7z.exe";

// Returns the 7-Zip folder that the value "Path" of the key "Software\7-Zip" names, whole and
// ending in a separator. The key is looked for under HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER,
// whose "Path" wins where it is text. Logs the search, and whether 7z.exe is in the folder. Raises
// ERegistryException for a "Path" that is not text or whose bytes cannot be read. On Windows that
// includes text that the ANSI code page cannot spell.
std::string LocateSevenZip(platform::Registry& registry);
