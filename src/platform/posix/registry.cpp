// The registry as files: HKEY_LOCAL_MACHINE.reg and HKEY_CURRENT_USER.reg in the folder that
// HLPMAP_REGISTRY names, or else /etc/hlpmap/HKEY_LOCAL_MACHINE.reg and
// ${XDG_CONFIG_HOME:-$HOME/.config}/hlpmap/HKEY_CURRENT_USER.reg.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/registry_file.h"

namespace platform {
namespace {

const char* RootName(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string RegistryFilePath(RegistryRoot root) {
  std::string fileName = std::string(RootName(root)) + ".reg";
  // Set but empty counts as unset, as with XDG_CONFIG_HOME.
  const char* folder = std::getenv("HLPMAP_REGISTRY");
  if (folder != nullptr && *folder != '\0') {
    return std::string(folder) + "/" + fileName;
  }
  if (root == RegistryRoot::kLocalMachine) return "/etc/hlpmap/" + fileName;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config != '\0') return std::string(config) + "/hlpmap/" + fileName;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/hlpmap/" + fileName;
}

// The file's bytes; nothing when it cannot be read or is no regular file, whose opening or
// reading could keep the run waiting (a FIFO).
std::string ReadRegularFile(const std::string& path) {
  std::string text;
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return text;
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    char block[64 * 1024];
    ssize_t count;
    while ((count = read(descriptor, block, sizeof block)) != 0) {
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        text.clear();
        break;
      }
      text.append(block, static_cast<std::size_t>(count));
    }
  }
  close(descriptor);
  return text;
}

class RegistryFiles : public Registry {
 public:
  bool OpenKey(RegistryRoot root, const char* subKey, RegistryKey& key) override {
    RegistryKeys& keys = Load(root);
    auto found = keys.find(LowerCase(std::string(RootName(root)) + "\\" + subKey));
    if (found == keys.end()) return false;
    key = reinterpret_cast<RegistryKey>(&found->second);
    return true;
  }

  SystemError QueryValue(RegistryKey key, const char* name, std::uint32_t& type,
                         unsigned char* data, std::uint32_t& size) override {
    const auto& values = *reinterpret_cast<const RegistryValues*>(key);
    auto found = values.find(LowerCase(name));
    if (found == values.end()) return kErrorFileNotFound;
    const RegistryValue& value = found->second;
    auto valueSize = static_cast<std::uint32_t>(value.data.size());
    type = value.type;
    if (data != nullptr && size < valueSize) {
      size = valueSize;
      return kErrorMoreData;
    }
    if (data != nullptr) std::memcpy(data, value.data.data(), valueSize);
    size = valueSize;
    return kSuccess;
  }

  void CloseKey(RegistryKey) override {}

 private:
  RegistryKeys& Load(RegistryRoot root) {
    std::size_t index = root == RegistryRoot::kLocalMachine ? 0 : 1;
    if (!loaded_[index]) {
      ApplyRegistryFile(ReadRegularFile(RegistryFilePath(root)), keys_[index]);
      loaded_[index] = true;
    }
    return keys_[index];
  }

  RegistryKeys keys_[2];
  bool loaded_[2] = {false, false};
};

}  // namespace

Registry& SystemRegistry() {
  static RegistryFiles registry;
  return registry;
}

}  // namespace platform
