// The run folder: a folder of the run's own inside the help file's folder, which 7-Zip extracts
// into. 7-Zip writes every entry that its name filter selects, and "#IVB" also selects
// "#IVB/Makefile": in the help file's folder such an entry would replace a file of the user's.
#pragma once

#include <string>

#include "platform/files.h"

// The name that a file of the run folder has from the help file's folder.
std::string InRunFolder(const char* name);

// Removes a run folder that an earlier run left (one killed while 7-Zip worked). A run folder is
// told by its mark. A name of the run folder's that is something else is the user's: it ends the
// run with Access denied, untouched. So does a run folder that cannot go, or that holds a kept
// file (a log sent into it).
void ClearRunFolder(const platform::KeptFiles& kept);

// Makes the run folder, with its mark. Where that fails, whatever it made goes, and the run ends
// with the system's error.
void MakeRunFolder(const platform::KeptFiles& kept);

// Moves "#IVB" and "#STRINGS" from the run folder into the help file's folder, each only where
// 7-Zip left it as no folder. Where `extracted` is false, nothing is moved. Then the run folder
// goes, with whatever else 7-Zip wrote. Returns whether both were moved. A move or a removal that
// fails ends the run with the system's error, once the run folder and the pair have gone as far
// as they can. A run folder that stays keeps its mark where it can, for the next run to clear.
bool TakePair(bool extracted, const platform::KeptFiles& kept);
