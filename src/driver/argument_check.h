#pragma once

#include <string>
#include <vector>

// The CHM argument: the one argument, whole, which names an existing file (on POSIX a regular
// one, which can be read to its end). Otherwise logs the usage line and ends the run with -1.
const std::string& CheckArguments(const std::vector<std::string>& arguments);
