// Scratch directories for the host tests: under the build directory (beside the test
// binary), unique to the process and to each use, removed afterwards.
#pragma once

#include <sys/mount.h>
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
// A small tmpfs under the build directory, where the machine lets us mount one (root);
// tests skip where mounted is false.
struct SmallDisk {
  fs::path path = UniqueScratchPath("small disk");
  bool mounted = false;
  explicit SmallDisk(const char* size = "size=64k", unsigned long flags = 0) {
    fs::create_directories(path);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", flags, size) == 0;
  }
  ~SmallDisk() {
    if (mounted) umount(path.c_str());
    fs::remove_all(path);
  }
};
}  // namespace host_test
