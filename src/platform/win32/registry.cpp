#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

HKEY Handle(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

class WindowsRegistry : public Registry {
 public:
  bool OpenKey(RegistryRoot root, const char* subKey, RegistryKey& key) override {
    HKEY opened = nullptr;
    HKEY rootKey = root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    if (RegOpenKeyExA(rootKey, subKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    key = reinterpret_cast<RegistryKey>(opened);
    return true;
  }

  SystemError QueryValue(RegistryKey key, const char* name, std::uint32_t& type,
                         unsigned char* data, std::uint32_t& size) override {
    DWORD valueType = 0;
    DWORD valueSize = size;
    LONG result = RegQueryValueExA(Handle(key), name, nullptr, &valueType, data, &valueSize);
    type = valueType;
    size = valueSize;
    return static_cast<SystemError>(result);
  }

  void CloseKey(RegistryKey key) override { RegCloseKey(Handle(key)); }
};

}  // namespace

Registry& SystemRegistry() {
  static WindowsRegistry registry;
  return registry;
}

}  // namespace platform
