#pragma once

// The whole run, from start-up to the exit status.
int RunHlpmap(int argc, char** argv);
