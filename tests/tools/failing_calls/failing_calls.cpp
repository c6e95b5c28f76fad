/*
 * Keeps a numbered list of the calls made and picks the one that fails. Arm reads the schedule and
 * empties the shared state, then each entry of the table passes through Next, which records the
 * call and answers how it fails. The subject functions supply the names that Next stores, and
 * ReportCalls prints the list at exit.
 */
#include "failing_calls/failing_calls.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace failing_calls {
namespace {

// A call made: the entry's name and what it acted on.
struct Made {
  const char* name;
  std::string subject;
};

Schedule schedule;
std::vector<Made> made;
std::string failed;

// What a descriptor or handle was opened on, and whether bytes went out through it.
struct Handle {
  std::string name;
  bool written = false;
};
std::map<std::intptr_t, Handle> handles;

Schedule ReadSchedule() {
  Schedule read;
  const char* text = std::getenv("HLPMAP_FAILING_CALL");
  if (text == nullptr) return read;
  char* rest = nullptr;
  read.number = std::strtol(text, &rest, 10);
  // For "12 short", strtol stops at the space, which strspn skips, leaving "short".
  const std::string way = rest + std::strspn(rest, " ");
  const std::pair<const char*, Way> ways[] = {
      {"error", Way::kError}, {"interrupted", Way::kInterrupted}, {"full", Way::kFull},
      {"short", Way::kShort}, {"nothing", Way::kNothing},         {"cancelled", Way::kCancelled}};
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
    // Half of one byte would be 0, so a transfer of a single byte is left whole.
    case Way::kShort: return size > 1;
    case Way::kNothing: return writes;
    case Way::kCancelled: return true;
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
    case Way::kNothing: return "nothing";
    case Way::kCancelled: return "cancelled";
    case Way::kNone: break;
  }
  return "none";
}

}  // namespace

namespace subject {

// Replaces the whole entry, so a descriptor number that is used again starts with written false.
void Name(std::intptr_t handle, const std::string& name) { handles[handle] = {name}; }

void Written(std::intptr_t handle) {
  const auto found = handles.find(handle);
  if (found != handles.end()) found->second.written = true;
}

std::string Of(std::intptr_t handle) {
  const auto found = handles.find(handle);
  return found != handles.end() ? found->second.name : "";
}

std::string OfClose(std::intptr_t handle) {
  const auto found = handles.find(handle);
  return Of(handle) + (found != handles.end() && found->second.written ? ", written" : "");
}

}  // namespace subject

Way Next(const char* name, std::string subject, std::size_t size, bool writes) {
  made.push_back({name, std::move(subject)});
  // The call is already in the list, so the first one is number 1, and a schedule of 0 fails none.
  if (static_cast<long>(made.size()) != schedule.number) return Way::kNone;
  // The number is used up even so: "3 full" on a third call that reads fails nothing, and later
  // writes go through.
  if (!Applies(schedule.way, size, writes)) return Way::kNone;
  failed = "failed: " + std::to_string(schedule.number) + " " + name + " " + WayName(schedule.way) +
           "\n";
  return schedule.way;
}

void Arm() {
  schedule = ReadSchedule();
  made.clear();
  failed.clear();
  // Must come before ArmTable, which names the standard streams in this map.
  handles.clear();
  ArmTable();
}

void ReportCalls() {
  std::string report = "calls:\n";
  for (const auto& [name, subject] : made) {
    report += std::string(name) + (subject.empty() ? "" : "\t" + subject) + "\n";
  }
  // Empty unless a call was failed.
  report += failed;
  WriteError(report.data(), report.size());
}

}  // namespace failing_calls
