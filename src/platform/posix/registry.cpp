// The registry as files: HKEY_LOCAL_MACHINE.reg and HKEY_CURRENT_USER.reg in the folder that
// HLPMAP_REGISTRY names, or else /etc/hlpmap/HKEY_LOCAL_MACHINE.reg and
// ${XDG_CONFIG_HOME:-$HOME/.config}/hlpmap/HKEY_CURRENT_USER.reg.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  // Reads the root's file for each lookup: the tool looks up one value under each root.
  RegistryLookup Lookup(RegistryRoot root, const char* key, const char* valueName) override {
    return LookUpRegistryFile(ReadRegularFile(RegistryFilePath(root)),
                              std::string(RootName(root)) + "\\" + key, valueName);
  }
};

}  // namespace

Registry& SystemRegistry() {
  static RegistryFiles registry;
  return registry;
}

}  // namespace platform
