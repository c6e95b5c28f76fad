#pragma once

#include <string>
#include <vector>

#include "common/short_text.h"

// The CHM argument: the first 255 bytes of the one argument, which names an existing file.
// Otherwise logs the usage line and ends the run with -1.
ShortText CheckArguments(const std::vector<std::string>& arguments);
