#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Binds the console log to standard output, splits the command line, and sets up the fatal error
// path. The fatal report's caller lists stop at the routines of the run's top-level sequence.
// Returns the arguments, which are the words after the program's own name.
std::vector<std::string> StartUp(int argc, char** argv,
                                 std::initializer_list<const void*> topLevelRoutines);
