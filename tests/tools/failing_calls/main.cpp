/*
 * Arms the schedule first, so that the tool's first table call is counted.
 */
#include "driver/run.h"
#include "failing_calls/failing_calls.h"

int main(int argc, char** argv) {
  failing_calls::Arm();
  return RunHlpmap(argc, argv);
}
