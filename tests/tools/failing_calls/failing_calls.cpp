/*
 * Keeps the numbered list of table calls made so far and decides which one of them fails. Arm
 * reads the schedule from the environment, empties the list and only then swaps the table; from
 * there each counted entry asks Next before it reaches the system. At the exit, ReportCalls writes
 * the list out. The state is plain globals without a lock.
 */
#include "failing_calls/failing_calls.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace failing_calls {
namespace {

Schedule schedule;
std::vector<const char*> made;
std::string failed;

// "3 full" gives number 3 and, past the blank, the way "full". With no variable set, the number
// stays 0, which no call ever has.
Schedule ReadSchedule() {
  Schedule read;
  const char* text = std::getenv("HLPMAP_FAILING_CALL");
  if (text == nullptr) return read;
  char* rest = nullptr;
  read.number = std::strtol(text, &rest, 10);
  const std::string way = rest + std::strspn(rest, " ");
  const std::pair<const char*, Way> ways[] = {{"error", Way::kError},
                                              {"interrupted", Way::kInterrupted},
                                              {"full", Way::kFull},
                                              {"short", Way::kShort}};
  for (const auto& [name, value] : ways) {
    if (way == name) read.way = value;
  }
  if (read.way == Way::kNone) std::abort();  // a schedule the test got wrong
  return read;
}

bool Applies(Way way, std::size_t size, bool writes) {
  switch (way) {
    case Way::kError:
    case Way::kInterrupted: return true;
    case Way::kFull: return writes;
    // Half of one byte would be none, which a reader takes for the end of the file.
    case Way::kShort: return size > 1;
    case Way::kNone: break;
  }
  return false;
}

const char* WayName(Way way) {
  switch (way) {
    case Way::kError: return "error";
    case Way::kInterrupted: return "interrupted";
    case Way::kFull: return "full";
    case Way::kShort: return "short";
    case Way::kNone: break;
  }
  return "none";
}

}  // namespace

Way Next(const char* name, std::size_t size, bool writes) {
  made.push_back(name);
  // The call is already in the list, so the first one compares as 1. Where the way does not apply,
  // no later call fails in its place.
  if (static_cast<long>(made.size()) != schedule.number) return Way::kNone;
  if (!Applies(schedule.way, size, writes)) return Way::kNone;
  failed = "failed: " + std::to_string(schedule.number) + " " + name + " " + WayName(schedule.way) +
           "\n";
  return schedule.way;
}

void Arm() {
  schedule = ReadSchedule();
  made.clear();
  failed.clear();
  ArmTable();
}

void ReportCalls() {
  std::string report = "calls:\n";
  for (const char* name : made) report += std::string(name) + "\n";
  report += failed;
  WriteError(report.data(), report.size());
}

}  // namespace failing_calls
