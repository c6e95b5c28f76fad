#include "platform/registry.h"

#include <string>

#include "platform/win32/ansi_names.h"
#include "platform/win32/system_calls.h"

namespace platform {
namespace {

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The value's bytes, its type and size known. Text is read in UTF-16, as the registry keeps it, and
// spelled in the ANSI code page exactly or not at all. The second query's type and size go unused.
SystemError ReadValue(HKEY key, const std::wstring& name, DWORD type, DWORD size,
                      std::string& bytes) {
  bytes.assign(size, '\0');
  if (size == 0) return kSuccess;
  DWORD typeAgain = type;
  DWORD sizeAgain = size;
  SystemError error =
      SystemErrorOf(SystemCall(&SystemCalls::regQueryValueExW, key, name.c_str(), typeAgain,
                               reinterpret_cast<BYTE*>(bytes.data()), sizeAgain));
  if (error == kSuccess && IsText(type)) {
    error = AnsiName(
        {reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)}, bytes);
  }
  if (error != kSuccess) bytes.clear();
  return error;
}

class WindowsRegistry : public Registry {
 public:
  SystemError Lookup(RegistryRoot root, const char* key, const char* valueName,
                     RegistryLookup& found) override {
    found = {};
    HKEY rootKey = root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY opened = nullptr;
    // Read access only, because a user who is not an administrator has that under
    // HKEY_LOCAL_MACHINE too. A key that cannot be opened for reading counts as absent.
    if (SystemCall(&SystemCalls::regOpenKeyExA, rootKey, key, KEY_READ, opened) != ERROR_SUCCESS) {
      return kSuccess;
    }
    found.keyFound = true;
    // The type and size come first. A value whose type and size cannot be queried counts as absent.
    std::wstring wideName;
    DWORD type = REG_NONE;
    DWORD size = 0;
    SystemError error = WideName(valueName, wideName);
    if (error == kSuccess && SystemCall(&SystemCalls::regQueryValueExW, opened, wideName.c_str(),
                                        type, nullptr, size) == ERROR_SUCCESS) {
      found.value.type = type;
      error = ReadValue(opened, wideName, type, size, found.value.data);
    }
    SystemCall(&SystemCalls::regCloseKey, opened);  // opened for reading: its close loses nothing
    return error;
  }
};

}  // namespace

Registry& SystemRegistry() {
  static WindowsRegistry registry;
  return registry;
}

}  // namespace platform
