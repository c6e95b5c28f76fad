#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a whole command line into words. The first word is the program's own name. Outside double
// quotes, the bytes 1 to 32 separate words. A double quote switches quoting on or off, and is
// dropped. A doubled double quote is dropped whole. A backslash is an ordinary byte.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
