/*
 * Enters the program and hands the command line to the run.
 */
#include "driver/run.h"

int main(int argc, char** argv) { return RunHlpmap(argc, argv); }
