#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

// The CHM argument: the one argument, whole, which names an existing file (on POSIX a regular
// one, which can be read to its end). Otherwise logs the usage line and ends the run with -1.
const std::string& CheckArguments(const std::vector<std::string>& arguments);

// Where the log and 7-Zip's messages go, learnt before the first line. A log sent into the file
// that the one argument names (`hlpmap app.chm >> app.chm`) would change it with any line, a
// report too: such a run ends at once with 217, writing nothing. The help file itself is noted
// once its folder is held.
platform::KeptFiles CheckLogTargets(const std::vector<std::string>& arguments);
