#pragma once

#include <string>
#include <string_view>

#include "common/files.h"
#include "common/short_text.h"
#include "platform/process.h"

// Expands the CHM argument to its full path, enters its folder and holds it against other runs,
// runs 7-Zip there to extract "#IVB" and "#STRINGS" (removing any earlier pair first), and
// returns them, as it found them, once 7-Zip has ended by itself with 0 and both are present.
// Otherwise it logs so, removes whichever of the two exists and ends the run with -2; a folder it
// cannot enter ends the run with -2 right after its FAIL line; a start folder that a relative
// argument needs and that cannot be named, a path the system cannot resolve, a help file that is
// one of the run's own files, or an earlier pair it cannot remove, with the system's error. The
// argument, the path, its folder and what 7-Zip is given are whole however long they are; only the
// log lines are cut at 255 bytes.
// A help file, or a file of the run, that `logTargets` write into is refused likewise.
ExtractedPair RunExtraction(const std::string& chmArgument, const std::string& sevenZipDir,
                            const LogTargets& logTargets);

// How the 7-Zip program (its whole path, which the start folder does not decide) is started
// to extract the two files from the help file, in both forms: the Windows command line (the
// quoted program, two blanks, the parameter text) and the POSIX argument vector.
platform::ProcessInvocation SevenZipInvocation(const std::string& sevenZipProgram,
                                               std::string_view chmFullPath);
