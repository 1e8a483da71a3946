// Capture temporaries: nameless files (O_TMPFILE, memfd) where the system has them, otherwise
// names of random letters created with O_EXCL|O_NOFOLLOW. A nameless file needs no clean-up
// when tavo dies, and nobody can plant anything where it is written. A named one is held
// under an exclusive lock while its tavo lives, so the next capture to the same target can
// tell one left by a killed run (unlocked) from one still in use, and remove it.
#include "host/capture/capture_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/files/file_paths.h"
#include "host/files/message_text.h"

namespace {
std::string RandomLetters(int count) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[32] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness the name is still exclusive, only guessable.
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(getpid() * 31 + static_cast<int>(i) * 97 + static_cast<int>(std::time(nullptr)));
  }
  std::string name;
  for (int i = 0; i < count && i < 32; ++i) name += letters[bytes[i] % 62];
  return name;
}

// A fresh hidden name beside target: "." + its name + "." + random letters.
std::string TempNameFor(const std::string& target) {
  std::string name(1, '.');
  name.append(BaseOf(target), 0, 200);
  name.push_back('.');
  name.append(RandomLetters(12));
  return name;
}

// An exclusively created name beside target.
bool OpenNamed(const std::string& target, CaptureFile& file, std::string& error) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = TempNameFor(target);
    const int fd = open(JoinedPath(file.dir, name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);  // ours alone: a fresh file nobody else has open
      file.fd = fd, file.tempName = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  error = "cannot create a temporary file in " + Quoted(file.dir) + ": " + std::strerror(errno);
  return false;
}

bool OpenUnnamed(CaptureFile& file) {
#ifdef O_TMPFILE
  file.fd = open(file.dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (file.fd >= 0) flock(file.fd, LOCK_EX | LOCK_NB);  // its link at the commit is held too
  return file.fd >= 0;
#else
  return false;
#endif
}

bool SameFile(int fd, const std::string& path) {
  struct stat a{}, b{};
  return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
}  // namespace

bool OpenNamelessTemp(const std::string& target, CaptureFile& file, std::string& error) {
  file = {};
  file.dir = DirectoryOf(target);
  if (OpenUnnamed(file)) return true;
  if (!OpenNamed(target, file, error)) return false;
  unlink(JoinedPath(file.dir, file.tempName).c_str());
  file.tempName.clear();
  return true;
}

bool OpenMemoryTemp(const char* name, CaptureFile& file, std::string& error) {
  file = {};
  file.fd = memfd_create(name, MFD_CLOEXEC);
  if (file.fd >= 0) return true;
  error = std::string("cannot make a file in memory: ") + std::strerror(errno);
  return false;
}

bool OpenTargetTemp(const std::string& target, CaptureFile& file, std::string& error) {
  file = {};
  file.dir = DirectoryOf(target);
  return OpenUnnamed(file) || OpenNamed(target, file, error);
}

std::string DescriptorPath(const CaptureFile& file) { return "/proc/self/fd/" + std::to_string(file.fd); }

bool CommitTemp(CaptureFile& file, const std::string& target, bool keepExisting, int& errnoOut) {
  errnoOut = 0;
  // Only a file (or a link, replaced itself) gives way: a FIFO, device or directory that
  // appeared meanwhile stays. A file replaced leaves its permissions to the new one.
  struct stat there{};
  if (lstat(target.c_str(), &there) == 0) {
    if (S_ISDIR(there.st_mode)) return errnoOut = EISDIR, false;
    if (!S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) return errnoOut = EEXIST, false;
    if (S_ISREG(there.st_mode) && !keepExisting) fchmod(file.fd, there.st_mode & 07777 & ~(S_ISUID | S_ISGID));
  }
  if (file.tempName.empty()) {
    // A nameless file is linked in: straight at the target when nothing may be replaced,
    // else at a fresh name that then replaces the target in one step.
    const std::string self = DescriptorPath(file);
    if (keepExisting) {
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        errnoOut = errno;
        return false;
      }
    } else {
      std::string name;
      for (int attempt = 0; attempt < 16; ++attempt) {
        name = JoinedPath(file.dir, TempNameFor(target));
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
        if (errno != EEXIST) {
          errnoOut = errno;
          return false;
        }
        name.clear();
      }
      if (name.empty()) return errnoOut = EEXIST, false;
      if (rename(name.c_str(), target.c_str()) != 0) {
        errnoOut = errno;
        unlink(name.c_str());
        return false;
      }
    }
  } else {
    const std::string temp = JoinedPath(file.dir, file.tempName);
    if (!SameFile(file.fd, temp)) return errnoOut = ESTALE, false;  // someone moved our name
    const int moved = keepExisting ? RenameNoReplace(temp, target) : rename(temp.c_str(), target.c_str());
    if (moved != 0) {
      errnoOut = errno;
      return false;
    }
    file.tempName.clear();
  }
  close(file.fd);
  file.fd = -1;
  return true;
}

void DiscardTemp(CaptureFile& file) {
  if (file.fd >= 0 && !file.tempName.empty()) {
    const std::string temp = JoinedPath(file.dir, file.tempName);
    if (SameFile(file.fd, temp)) unlink(temp.c_str());
  }
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  file.tempName.clear();
}

long long TempSize(const CaptureFile& file) {
  struct stat st{};
  return file.fd >= 0 && fstat(file.fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string FreeCaptureName(const std::string& base) {
  const size_t dot = base.rfind('.');
  const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : base.substr(dot);
  std::string name = base;
  struct stat st{};
  for (int n = 2; lstat(name.c_str(), &st) == 0 && n < 100000; ++n) name = stem + "-" + std::to_string(n) + ext;
  return name;
}

void RemoveStaleTemps(const std::string& target) {
  const std::string dir = DirectoryOf(target);
  std::string prefix(1, '.');
  prefix.append(BaseOf(target), 0, 200);
  prefix.push_back('.');
  DIR* listing = opendir(dir.c_str());
  if (!listing) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", prefix.size()) !=
        std::string::npos)
      continue;
    const std::string path = JoinedPath(dir, name);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st{};
    // Unlocked: its tavo is gone (a lock goes with the last descriptor of the file).
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path))
      unlink(path.c_str());
    close(fd);
  }
  closedir(listing);
}
