#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a whole command line into words; the first word is the program's own name.
// Bytes 1 to 32 separate words outside double quotes; a double quote switches quoting and is
// dropped, a doubled double quote is dropped whole; a backslash is an ordinary byte.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
