#pragma once

#include "common/short_text.h"
#include "platform/platform.h"

// The 7-Zip folder from the registry's "\Software\7-Zip" value "Path", looked up under
// HKEY_LOCAL_MACHINE and then HKEY_CURRENT_USER (which decides when its key opens), ending in a
// path separator where there is room. Logs its search, and whether 7z.exe is in the folder.
ShortText LocateSevenZip(platform::Registry& registry);
