#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

class WindowsRegistry : public Registry {
 public:
  RegistryLookup Lookup(RegistryRoot root, const char* key, const char* valueName) override {
    RegistryLookup found;
    HKEY rootKey = root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(rootKey, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return found;
    found.keyFound = true;
    // The type and size first, then the bytes into room of that size; what the second query
    // reports back of them is not used.
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExA(opened, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      found.value = {type, std::string(size, '\0')};
      if (size > 0) {
        auto* data = reinterpret_cast<BYTE*>(found.value.data.data());
        found.error = static_cast<SystemError>(
            RegQueryValueExA(opened, valueName, nullptr, &type, data, &size));
        if (found.error != kSuccess) found.value.data.clear();
      }
    }
    RegCloseKey(opened);
    return found;
  }
};

}  // namespace

Registry& SystemRegistry() {
  static WindowsRegistry registry;
  return registry;
}

}  // namespace platform
