#pragma once

// Turns "#IVB" and "#STRINGS" in the working directory into "MAP.H" there, one
// "#define NAME<TAB>NUMBER" line per record, then deletes the two inputs. Any failing file
// operation raises its I/O error and leaves every file as it is.
void ConvertContextMap();
