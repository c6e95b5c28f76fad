// The registry, read only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system_error.h"

namespace platform {

enum class RegistryRoot { kLocalMachine, kCurrentUser };
// The types of registry values, as Windows numbers them.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// A value as the registry stores it: its type and exactly its bytes.
struct RegistryValue {
  std::uint32_t type = kRegNone;  // a registry value type, not a SystemError
  std::string data;

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// What a lookup finds of one value.
struct RegistryLookup {
  bool keyFound = false;  // false where the key is absent or cannot be opened for reading
  // kRegNone and no bytes where the value is absent, or its type and size cannot be queried.
  RegistryValue value;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // The named value ("" for the default) of the key below the root ("Software\7-Zip"), opened for
  // reading for this lookup alone. Fails where the bytes of a value with a type and a size above 0
  // cannot be read; `found.value` then has that type and no bytes.
  virtual SystemError Lookup(RegistryRoot root, const char* key, const char* valueName,
                             RegistryLookup& found) = 0;
};

// The system's registry. On POSIX it is the registry files that stand in for it.
Registry& SystemRegistry();

}  // namespace platform
