#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/ansi_names.h"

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
    // reports back of them is not used. Text is read as the registry keeps it, in UTF-16, and
    // spelled in the ANSI code page exactly or not at all.
    const std::wstring wideName = WideName(valueName);
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(opened, wideName.c_str(), nullptr, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
      std::string bytes(size, '\0');
      if (size > 0) {
        auto* data = reinterpret_cast<BYTE*>(bytes.data());
        found.error = static_cast<SystemError>(
            RegQueryValueExW(opened, wideName.c_str(), nullptr, &type, data, &size));
        if (found.error == kSuccess && IsText(type)) {
          found.error = AnsiName(
              {reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)},
              bytes);
        }
        if (found.error != kSuccess) bytes.clear();
      }
      found.value = {type, std::move(bytes)};
    }
    RegCloseKey(opened);
    return found;
  }

 private:
  static bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
  }
};

}  // namespace

Registry& SystemRegistry() {
  static WindowsRegistry registry;
  return registry;
}

}  // namespace platform
