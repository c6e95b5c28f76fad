// Folders of a test's own under the system's temporary folder.
#pragma once

#include <filesystem>
#include <random>
#include <string>

// Makes a new, empty folder whose name starts with the prefix and returns its path. A name that
// is taken is never reused, so that test runs at the same time do not meet.
inline std::filesystem::path MakeScratchFolder(const std::string& prefix) {
  std::random_device seed;
  std::mt19937 generator(seed());
  for (;;) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(generator()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

// Removes the folder and everything in it, read-only files too (which Windows will not delete).
inline void RemoveScratchFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const auto writable = fs::perms::owner_all;
  fs::permissions(folder, writable, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    fs::permissions(entry.path(), writable, fs::perm_options::add);
  }
  fs::remove_all(folder);
}
