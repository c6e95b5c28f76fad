#pragma once

#include "common/files.h"

// Turns the pair into "MAP.H" in the working directory, one "#define NAME<TAB>NUMBER" line per
// record. A failing file operation raises its I/O error, the inputs kept, and "MAP.H" absent or a
// whole number of its 256-byte blocks (whole when its close fails). A "MAP.H" that is the help
// file, or that the log or 7-Zip's messages go into, is refused with "Access denied" unchanged.
void ConvertContextMap(const ExtractedPair& pair);
