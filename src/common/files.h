// The names of the files that 7-Zip extracts and of the map that the run writes, the pair that
// the extraction hands to the converter, and its removal.
#pragma once

#include "platform/files.h"

// Fixed names, well inside 255 bytes: they go to the platform's file calls as they are.
inline constexpr const char* kIvbFileName = "#IVB";
inline constexpr const char* kStringsFileName = "#STRINGS";
inline constexpr const char* kMapFileName = "MAP.H";

// "#IVB" and "#STRINGS" as this run's 7-Zip left them: the converter opens only these files. With
// them goes the help file's identity: no file that the run removes or writes may be the help file.
struct ExtractedPair {
  platform::LeftFile ivb;
  platform::LeftFile strings;
  platform::FileIdentity helpFile;
};

// Where the log and 7-Zip's messages go, as the run found its standard output and standard error
// before its first line.
struct LogTargets {
  platform::StreamTarget output;
  platform::StreamTarget error;
};

// Deletes "#IVB" and "#STRINGS" in the working directory; one that is there and cannot go, or is
// the help file, ends the run with the system's error. The extraction calls it before 7-Zip starts
// and when 7-Zip gave no pair to convert; the run, once its last line is out, so that a run that
// ends with the fatal report before keeps the pair where 7-Zip left it.
void RemovePair(const platform::FileIdentity& helpFile);
