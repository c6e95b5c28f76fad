#pragma once

#include "common/files.h"

// Turns the "#IVB" and "#STRINGS" that the extraction found into "MAP.H" in the working
// directory, one "#define NAME<TAB>NUMBER" line per record, and leaves the two inputs to
// RemovePair.
// Any failing file operation raises its I/O error and leaves the inputs as they are, and "MAP.H"
// absent, as it was, or a whole number of its 256-byte blocks (whole when its close fails).
void ConvertContextMap(const ExtractedPair& pair);
