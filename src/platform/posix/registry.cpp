// The registry as files: HKEY_LOCAL_MACHINE.reg and HKEY_CURRENT_USER.reg in the folder that
// HLPMAP_REGISTRY names, or else /etc/hlpmap/HKEY_LOCAL_MACHINE.reg and
// ${XDG_CONFIG_HOME:-$HOME/.config}/hlpmap/HKEY_CURRENT_USER.reg.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

// The registry file reader is common code above this layer, because it touches no system. Both
// builds' unit tests run it, and it shares the tool's ASCII case fold.
#include "common/registry_file.h"
#include "platform/posix/system_calls.h"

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

// The file's bytes. There are none where it cannot be read or is no regular file, because a FIFO
// could keep the run waiting. A registry that cannot be read holds no key, as on Windows.
std::string ReadRegularFile(const std::string& path) {
  std::string text;
  int descriptor = -1;
  if (SystemCall(&SystemCalls::open, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, descriptor) !=
      0) {
    return text;
  }
  struct stat status {};
  if (SystemCall(&SystemCalls::fstat, descriptor, status) == 0 && S_ISREG(status.st_mode)) {
    char block[64 * 1024];
    std::size_t count = 0;
    int error;
    while ((error = SystemCall(&SystemCalls::read, descriptor, block, sizeof block, count)) == 0 &&
           count > 0) {
      text.append(block, count);
    }
    if (error != 0) text.clear();
  }
  SystemCall(&SystemCalls::close, descriptor);  // read only: its close loses nothing
  return text;
}

class RegistryFiles : public Registry {
 public:
  // Reads the root's file for each lookup, because the tool looks up one value under each root.
  // A value is read with its file. It never fails on its own.
  SystemError Lookup(RegistryRoot root, const char* key, const char* valueName,
                     RegistryLookup& found) override {
    found = LookUpRegistryFile(ReadRegularFile(RegistryFilePath(root)),
                               std::string(RootName(root)) + "\\" + key, valueName);
    return kSuccess;
  }
};

}  // namespace

Registry& SystemRegistry() {
  static RegistryFiles registry;
  return registry;
}

}  // namespace platform
