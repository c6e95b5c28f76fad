#pragma once

#include "common/files.h"

// Turns the "#IVB" and "#STRINGS" that the extraction found into "MAP.H" in the working
// directory, one "#define NAME<TAB>NUMBER" line per record, and leaves the two inputs to
// RemoveConvertedPair.
// Any failing file operation raises its I/O error and leaves the inputs as they are, and "MAP.H"
// absent, as it was, or a whole number of its 256-byte blocks (whole when its close fails).
void ConvertContextMap(const ExtractedPair& pair);

// Deletes "#IVB" and "#STRINGS"; one that is there and cannot go ends the run with the system's
// error. The run calls it once its last line is out, so that a run that ends with the fatal
// report before keeps them where 7-Zip left them.
void RemoveConvertedPair();
