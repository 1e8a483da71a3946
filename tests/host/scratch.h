// Scratch directories for the host tests: under the build directory (beside the test
// binary), unique to the process and to each use, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace host_test {
namespace fs = std::filesystem;

inline fs::path UniqueScratchPath(const std::string& name) {
  static int used = 0;
  const fs::path root = fs::read_symlink("/proc/self/exe").parent_path() / "test-output";
  return root / (name + " " + std::to_string(getpid()) + "-" + std::to_string(++used));
}

// Made current while it lives, so that names are taken as given.
struct ScratchDirectory {
  fs::path path, kept;
  explicit ScratchDirectory(const std::string& name) : path(UniqueScratchPath(name)), kept(fs::current_path()) {
    fs::create_directories(path);
    fs::current_path(path);
  }
  ~ScratchDirectory() {
    fs::current_path(kept);
    fs::remove_all(path);
  }
};
}  // namespace host_test
