#pragma once

#include <string>
#include <string_view>

#include "common/short_text.h"
#include "platform/registry.h"

// The program that the registered 7-Zip folder holds.
inline constexpr std::string_view kSevenZipProgramName = "7z.exe";

// The 7-Zip folder from the value "Path" of "Software\7-Zip", under HKEY_LOCAL_MACHINE and then
// HKEY_CURRENT_USER (whose "Path" wins where it is text), whole, ending in a separator. Logs its
// search and whether 7z.exe is there. Raises ERegistryException for a "Path" that is not text, or
// whose bytes cannot be read (on Windows, text that the ANSI code page cannot spell).
std::string LocateSevenZip(platform::Registry& registry);
