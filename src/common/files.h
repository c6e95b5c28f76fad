// The names of the files that 7-Zip extracts and of the map that the run writes.
#pragma once

// Fixed names, well inside 255 bytes: they go to the platform's file calls as they are.
inline constexpr const char* kIvbFileName = "#IVB";
inline constexpr const char* kStringsFileName = "#STRINGS";
inline constexpr const char* kMapFileName = "MAP.H";
