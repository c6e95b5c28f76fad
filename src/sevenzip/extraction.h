#pragma once

#include <string>
#include <string_view>

#include "common/files.h"
#include "platform/process.h"

// Expands the CHM argument to its full path, enters its folder and holds it against other runs.
// Runs 7-Zip there to extract "#IVB" and "#STRINGS", after removing any earlier pair. Returns them,
// as it found them, once 7-Zip has ended by itself with 0 and both are present. Otherwise it logs
// so, removes the pair and ends the run with -2. A folder it cannot enter ends the run with -2
// after its FAIL line. These end it with the system's error:
// - a start folder that a relative argument needs and that cannot be named;
// - a path the system cannot resolve;
// - a help file that is a file of the run;
// - `logTargets` that write into the help file or a file of the run;
// - an earlier pair that cannot go.
// Paths are whole however long; only the log lines are cut at 255 bytes.
ExtractedPair RunExtraction(const std::string& chmArgument, const std::string& sevenZipDir,
                            const platform::KeptFiles& logTargets);

// How the 7-Zip program (its whole path) is started to extract the pair: the Windows command line
// (the quoted program, two blanks, the parameters) and the POSIX argument vector.
platform::ProcessInvocation SevenZipInvocation(const std::string& sevenZipProgram,
                                               std::string_view chmFullPath);
