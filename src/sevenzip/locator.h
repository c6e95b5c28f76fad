#pragma once

#include <string>
#include <string_view>

#include "common/short_text.h"
#include "platform/registry.h"

// The program that the registered 7-Zip folder holds.
inline constexpr std::string_view kSevenZipProgramName = "7z.exe";

// The 7-Zip folder from the registry's "Software\7-Zip" value "Path", looked up under
// HKEY_LOCAL_MACHINE and then HKEY_CURRENT_USER (which decides when it has the key), whole and
// ending in a path separator. Logs its search, and whether 7z.exe is in the folder (the log
// lines cut at 255 bytes). Raises an error of the class ERegistryException for a "Path" that is
// not text, or whose bytes cannot be read (on Windows, a text that the ANSI code page cannot
// spell).
std::string LocateSevenZip(platform::Registry& registry);
