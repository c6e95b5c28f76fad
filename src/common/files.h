// The files of the run: the pair that 7-Zip extracts and the converter reads, and the map.
#pragma once

#include "platform/files.h"

// Fixed names, well inside 255 bytes: they go to the platform's file calls as they are.
inline constexpr const char* kIvbFileName = "#IVB";
inline constexpr const char* kStringsFileName = "#STRINGS";
inline constexpr const char* kMapFileName = "MAP.H";
// The folder that 7-Zip extracts into, and the file that marks it as a run's.
inline constexpr const char* kRunFolderName = "#HLPMAP";
inline constexpr const char* kRunMarkName = "#RUN";

// "#IVB" and "#STRINGS" as this run's 7-Zip left them, the only files the converter opens. With
// them goes the help file's identity: no file that the run removes or writes may be it.
struct ExtractedPair {
  platform::LeftFile ivb;
  platform::LeftFile strings;
  platform::FileIdentity helpFile;
};

// Where the log and 7-Zip's messages go, as found before the first line.
struct LogTargets {
  platform::StreamTarget output;
  platform::StreamTarget error;
};

// Deletes "#IVB" and "#STRINGS" in the working directory. One that cannot go, or is the help
// file, ends the run with the system's error.
void RemovePair(const platform::FileIdentity& helpFile);
