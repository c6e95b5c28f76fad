#pragma once

#include "common/files.h"

// Turns the pair into "MAP.H" in the working directory, one "#define NAME<TAB>NUMBER" line per
// record. A failing file operation raises its I/O error, and the inputs are kept. "MAP.H" is then
// absent, or a whole number of its 256-byte blocks. Where its close is what fails, it is whole. A
// "MAP.H" that is the help file is refused with "Access denied", unchanged. So is one that the log
// or 7-Zip's messages go into.
void ConvertContextMap(const ExtractedPair& pair);
