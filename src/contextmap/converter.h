#pragma once

#include "common/files.h"

// Turns the pair into "MAP.H" in the working directory, one "#define NAME<TAB>NUMBER" line per
// record. A failing file operation raises its I/O error and keeps the inputs. "MAP.H" is then
// absent or whole 256-byte blocks, and whole where its close failed. A "MAP.H" that is the help
// file, or that the log or 7-Zip's messages go into, is refused unchanged with "Access denied".
void ConvertContextMap(const ExtractedPair& pair);
