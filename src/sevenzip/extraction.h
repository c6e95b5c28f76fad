#pragma once

#include <string>

#include "common/short_text.h"

// Expands the CHM argument to chmFullPath, enters its folder, runs 7-Zip there to extract
// "#IVB" and "#STRINGS", and returns chmFullPath once both are present. Otherwise it logs so,
// removes whichever of the two exists and ends the run with -2.
ShortText RunExtraction(const ShortText& chmArgument, const ShortText& sevenZipDir);

// Makes the folder the working directory: 0, or non-zero when it could not be entered. An
// empty folder changes nothing. Never raises.
int ChangeWorkDir(const ShortText& folder);

// The Windows command line for a program text and a parameter text: the program text, quoted
// unless it holds a double quote already, two blanks, and the parameter text.
std::string SevenZipCommandLine(const ShortText& programText, const ShortText& parameterText);
