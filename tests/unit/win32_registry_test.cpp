// The Windows registry as the tool opens it: each key for reading only, as a user who is not an
// administrator may open one under HKEY_LOCAL_MACHINE.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win32/system_calls.h"

namespace {

struct Opening {
  HKEY root;
  std::string key;
  REGSAM access;

  bool operator==(const Opening&) const = default;
  friend void PrintTo(const Opening& opening, std::ostream* out) {
    *out << opening.root << " \"" << opening.key << "\" access 0x" << std::hex << opening.access;
  }
};

constexpr REGSAM kReadOnly = KEY_READ;

// The system's own entries, and the openings that the test's entry passed on to them.
platform::SystemCalls systemEntries;
std::vector<Opening> openings;

DWORD RecordOpening(HKEY root, const char* key, REGSAM access, HKEY& opened) {
  openings.push_back({root, key, access});
  return systemEntries.regOpenKeyExA(root, key, access, opened);
}

}  // namespace

TEST(WindowsRegistry, OpensTheKeyUnderEachRootForReadingOnly) {
  systemEntries = platform::systemCalls;
  platform::systemCalls.regOpenKeyExA = RecordOpening;
  for (platform::RegistryRoot root :
       {platform::RegistryRoot::kLocalMachine, platform::RegistryRoot::kCurrentUser}) {
    platform::RegistryLookup found;
    // Only the keys that the lookup opens count here.
    static_cast<void>(platform::SystemRegistry().Lookup(root, "Software\\7-Zip", "Path", found));
  }
  platform::systemCalls = systemEntries;
  EXPECT_EQ(openings, (std::vector<Opening>{{HKEY_LOCAL_MACHINE, "Software\\7-Zip", kReadOnly},
                                            {HKEY_CURRENT_USER, "Software\\7-Zip", kReadOnly}}));
}
