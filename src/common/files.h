// The files of the run: the pair that 7-Zip extracts and the converter reads, the map, and the run
// folder. They are kept apart from the help file and from the files that the log goes into.
#pragma once

#include <string>

#include "platform/files.h"

// Fixed names, well inside 255 bytes: they go to the platform's file calls as they are.
inline constexpr const char* kIvbFileName = "#IVB";
inline constexpr const char* kStringsFileName = "#STRINGS";
inline constexpr const char* kMapFileName = "MAP.H";
// The folder that 7-Zip extracts into, and the file that marks it as a run's.
inline constexpr const char* kRunFolderName = "#HLPMAP";
inline constexpr const char* kRunMarkName = "#RUN";

// "#IVB" and "#STRINGS" as this run's 7-Zip left them, the only files the converter opens. With
// them go the kept files, which no file that the run removes or writes may be.
struct ExtractedPair {
  platform::LeftFile ivb;
  platform::LeftFile strings;
  platform::KeptFiles kept;
};

// Keeps the run's files apart from the help file, which is looked at by its name in the working
// directory, its folder. Returns `logTargets` with the help file's identity, which each later
// removal and creation checks again. A help file that the run would remove or write, under
// another spelling, case or link, ends the run with "Access denied"; so does a log that goes into
// the help file or into a file of the run's name. Every file is kept.
platform::KeptFiles KeepApart(const std::string& helpFile, const platform::KeptFiles& logTargets);

// Deletes "#IVB" and "#STRINGS" in the working directory. One that cannot go, or is kept, ends the
// run with the system's error.
void RemovePair(const platform::KeptFiles& kept);
