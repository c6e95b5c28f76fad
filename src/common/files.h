// The names of the files that 7-Zip extracts and of the map that the run writes, and the pair
// that the extraction hands to the converter.
#pragma once

#include "platform/platform.h"

// Fixed names, well inside 255 bytes: they go to the platform's file calls as they are.
inline constexpr const char* kIvbFileName = "#IVB";
inline constexpr const char* kStringsFileName = "#STRINGS";
inline constexpr const char* kMapFileName = "MAP.H";

// "#IVB" and "#STRINGS" as this run's 7-Zip left them: the converter opens only these files.
struct ExtractedPair {
  platform::LeftFile ivb;
  platform::LeftFile strings;
};
