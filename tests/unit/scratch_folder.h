// Folders of a test's own under the system's temporary folder.
#pragma once

#include <filesystem>
#include <random>
#include <string>

// Makes a new, empty folder whose name starts with the prefix, and removes it with everything in
// it, read-only files too (which Windows will not delete), when it goes. A name that is taken is
// never reused, so that test runs at the same time do not meet.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::random_device seed;
    std::mt19937 generator(seed());
    do {
      path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(generator()));
    } while (!std::filesystem::create_directory(path_));
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    Empty();
    std::filesystem::permissions(path_, kWritable, std::filesystem::perm_options::add);
    std::filesystem::remove(path_);
  }

  const std::filesystem::path& Path() const { return path_; }

  // Removes everything in the folder, and leaves the folder itself, which may be the working
  // directory (which Windows will not delete).
  void Empty() const {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(path_)) {
      fs::permissions(entry.path(), kWritable, fs::perm_options::add);
    }
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
  }

 private:
  static constexpr auto kWritable = std::filesystem::perms::owner_all;

  std::filesystem::path path_;
};

// A scratch folder that is the working directory for as long as it lives: made and entered at
// once, and left, back to the working directory from before, before it is removed.
class EnteredScratchFolder {
 public:
  explicit EnteredScratchFolder(const std::string& prefix)
      : previous_(std::filesystem::current_path()), folder_(prefix) {
    std::filesystem::current_path(folder_.Path());
  }
  EnteredScratchFolder(const EnteredScratchFolder&) = delete;
  EnteredScratchFolder& operator=(const EnteredScratchFolder&) = delete;
  ~EnteredScratchFolder() { std::filesystem::current_path(previous_); }

  const std::filesystem::path& Path() const { return folder_.Path(); }
  void Empty() const { folder_.Empty(); }

 private:
  std::filesystem::path previous_;
  ScratchFolder folder_;  // removed after the destructor has left it
};
