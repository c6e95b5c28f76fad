// Read-only access to the registry with one current key at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

class RegistryReader {
 public:
  explicit RegistryReader(platform::Registry& registry) : registry_(registry) {}
  RegistryReader(const RegistryReader&) = delete;
  RegistryReader& operator=(const RegistryReader&) = delete;
  // Closes the current key; when an error is on its way out, the key stays open until the
  // process ends.
  ~RegistryReader();

  // Sets the root for later opens; a current key stays open and current.
  void SelectRoot(platform::RegistryRoot root) { root_ = root; }
  // Opens the key text (its leading "\" removed) under the root. On success the new key becomes
  // current and the one before is closed after that; on failure nothing changes.
  bool OpenForReading(std::string_view keyText);
  // The value's text from the current key, without its last byte; empty when the value is
  // absent or holds no data. Raises ERegistryException for a value that is not a string and
  // for a failed data read.
  std::string ReadText(const std::string& valueName);
  void CloseCurrent();

 private:
  platform::Registry& registry_;
  platform::RegistryRoot root_ = platform::RegistryRoot::kCurrentUser;
  bool hasCurrent_ = false;
  platform::RegistryKey current_ = 0;
};
