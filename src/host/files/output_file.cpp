// Files the port writes, whole or not at all: a temporary created exclusively beside the
// target, synced, checked and renamed over it; on any failure removed again.
#include "host/files/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/files/file_paths.h"
#include "host/files/message_text.h"
#include "host/files/output_journal.h"

namespace {
std::string Reason(const std::string& path, int error) {
  return Quoted(path) + ": " + std::strerror(error);
}

// What a target that is not a regular file or a link is, in words; null for those two.
const char* NotAFile(mode_t mode) {
  if (S_ISREG(mode) || S_ISLNK(mode)) return nullptr;
  return S_ISDIR(mode) ? "a directory" : S_ISFIFO(mode) ? "a FIFO" : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
         : S_ISSOCK(mode) ? "a socket" : "a special file";
}

std::string NotAFileReason(const std::string& path, mode_t mode) {
  return Quoted(path) + ": is " + NotAFile(mode) + ", not a regular file";
}

// The mode a new file gets: the permissions of the file it replaces (not of what a link there
// points to), else 0666 less the umask (read from the kernel: umask() would change it for
// every thread for a moment).
mode_t NewFileMode(const std::string& target) {
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[128];
    unsigned value = 0;
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value);
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// The directory entry of a rename reaches the disk too; where it cannot be synced (some file
// systems refuse), the rename itself has still happened.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
}  // namespace

bool OutputFile::Open(const std::string& target, std::string& error) {
  Discard();
  if (target.empty() || target.back() == '/') {
    error = Quoted(target) + ": not a file name";
    return false;
  }
  if (const int named = DescriptorNamedBy(target); named >= 0) {
    descriptor_ = named, target_ = target, held_.clear(), firstError_ = 0, synced_ = false;
    return true;
  }
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
  // Nameless while it is written, where the system allows: a killed run leaves nothing. It
  // gets its hidden name at the commit, through /proc (checked here, not found missing then).
  if (access("/proc/self/fd", X_OK) == 0) {
    const int fd = open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fchmod(fd, NewFileMode(target));
      fd_ = fd, target_ = target, temporary_.clear(), firstError_ = 0, synced_ = false;
      return true;
    }
  }
#endif
  // A hidden name beside the target; mkostemp makes it with O_EXCL, so no link is followed.
  std::string name = DirectoryOf(target) + "/." + BaseOf(target).substr(0, 200) + ".XXXXXX";
  const JournalCriticalSection made;  // the temporary and its removal on a signal come together
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason(target, errno);
    return false;
  }
  fchmod(fd, NewFileMode(target));
  fd_ = fd, target_ = target, temporary_ = name, firstError_ = 0, synced_ = false;
  removal_ = JournalRemove(temporary_);
  return true;
}

bool OutputFile::Write(const void* data, size_t size) {
  if (descriptor_ >= 0) return held_.append(static_cast<const char*>(data), size), true;
  if (fd_ < 0 || synced_) return false;
  if (firstError_ != 0) return false;
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      firstError_ = n < 0 ? errno : EIO;
      return false;
    }
    at += n, size -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::Sync(std::string& error) {
  if (synced_ || descriptor_ >= 0) return true;
  if (fd_ < 0) {
    error = Quoted(target_) + ": not open";
    return false;
  }
  int failure = firstError_;
  if (failure == 0 && fsync(fd_) != 0) failure = errno;
  const bool nameless = temporary_.empty();  // stays open: closed, it would be gone
  if (!nameless || failure != 0) {
    if (close(fd_) != 0 && failure == 0) failure = errno;
    fd_ = -1;
  }
  if (failure != 0) {
    error = Reason(target_, failure);
    Discard();
    return false;
  }
  synced_ = true;
  return true;
}

// A synced nameless temporary gets its name just before its rename, so that a kill before
// then leaves nothing behind.
bool OutputFile::Named(std::string& error) {
  if (fd_ < 0 || !temporary_.empty()) return true;
  int failure = NameTemporary() ? 0 : errno;
  if (close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  if (failure == 0) return true;
  error = Reason(target_, failure);
  Discard();
  return false;
}

// A nameless temporary linked in at a fresh hidden name beside the target (linkat refuses a
// name that is taken), with its removal on a signal.
bool OutputFile::NameTemporary() {
#if !defined(O_TMPFILE) || defined(__EMSCRIPTEN__)
  errno = ENOSYS;  // never nameless here
  return false;
#else
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
      for (unsigned char& b : bytes) b = static_cast<unsigned char>(getpid() * 31 + attempt * 7 + (&b - bytes) * 97);
    std::string name = DirectoryOf(target_) + "/." + BaseOf(target_).substr(0, 200) + ".";
    for (const unsigned char b : bytes) name += letters[b % 62];
    const JournalCriticalSection made;
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = name, removal_ = JournalRemove(temporary_);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
#endif
}

bool OutputFile::Commit(std::string& error) {
  if (descriptor_ >= 0) return CommitToDescriptor(error);
  if (!Sync(error) || !Named(error)) return false;
  struct stat st {};
  // Never put a file in the place of a device, FIFO or directory that appeared meanwhile.
  if (lstat(target_.c_str(), &st) == 0 && NotAFile(st.st_mode)) {
    error = NotAFileReason(target_, st.st_mode);
    Discard();
    return false;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = Reason(target_, errno);
    Discard();
    return false;
  }
  Renamed();
  SyncDirectory(DirectoryOf(target_));
  return true;
}

bool OutputFile::CommitToDescriptor(std::string& error) {
  const char* at = held_.data();
  size_t left = held_.size();
  int failure = 0;
  while (left > 0 && failure == 0) {
    const ssize_t n = write(descriptor_, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failure = n < 0 ? errno : EIO;
    else at += n, left -= static_cast<size_t>(n);
  }
  held_.clear();
  descriptor_ = -1;
  if (failure != 0) error = Reason(target_, failure);
  return failure == 0;
}

void OutputFile::Renamed() {
  JournalForget(removal_);
  removal_ = -1;
  temporary_.clear();
  synced_ = false;
}

// The older file under the target is kept as a second link until the set is in; undo puts it
// back (or, where there was none, takes the new one away). The undo steps are held before the
// rename, so an interruption at any point leaves the old state.
bool OutputFile::CommitKeepingOld(std::vector<int>& undo, std::vector<std::string>& saved, std::string& error) {
  if (descriptor_ >= 0) return CommitToDescriptor(error);
  if (!Named(error)) return false;
  struct stat st {};
  const bool existed = lstat(target_.c_str(), &st) == 0;
  if (existed && NotAFile(st.st_mode)) {
    error = NotAFileReason(target_, st.st_mode);
    Discard();
    return false;
  }
  int failure = 0;
  const std::string old = temporary_ + ".old";
  if (failure == 0 && existed) {
    const JournalCriticalSection made;
    undo.push_back(JournalRemove(old)), undo.push_back(JournalRestore(old, target_));
    // Where there are no hard links (FAT, Node's file system), the old file is moved aside.
    if (link(target_.c_str(), old.c_str()) != 0 && rename(target_.c_str(), old.c_str()) != 0) failure = errno;
    else saved.push_back(old);
  } else if (failure == 0) {
    undo.push_back(JournalRemove(target_));
  }
  const int moved = failure != 0 ? -1 : existed ? rename(temporary_.c_str(), target_.c_str())
                                              : RenameNoReplace(temporary_, target_);
  if (failure == 0 && moved != 0) failure = errno;
  if (failure != 0) {
    if (!existed && !undo.empty()) JournalForget(undo.back()), undo.pop_back();  // not ours to remove
    error = Reason(target_, failure);
    Discard();
    return false;
  }
  Renamed();
  return true;
}

void OutputFile::Discard() {
  descriptor_ = -1;
  held_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  JournalForget(removal_);
  removal_ = -1;
  temporary_.clear();
  synced_ = false;
}

void OutputFile::Abandon(std::string_view reason, std::string& error) {
  error = firstError_ != 0 ? Reason(target_, firstError_) : Quoted(target_) + ": " + std::string(reason);
  Discard();
}

bool WriteWholeFile(const std::string& target, const void* data, size_t size, std::string& error) {
  OutputFile file;
  if (!file.Open(target, error)) return false;
  file.Write(data, size);
  return file.Commit(error);
}

OutputFile* OutputFileSet::Add(const std::string& target, std::string& error) {
  auto file = std::make_unique<OutputFile>();
  if (!file->Open(target, error)) return nullptr;
  files_.push_back(std::move(file));
  return files_.back().get();
}

bool OutputFileSet::Commit(std::string& error) {
  for (const auto& file : files_)
    if (!file->Sync(error)) {
      Discard();
      return false;
    }
  std::vector<int> undo;
  std::vector<std::string> saved;
  for (const auto& file : files_)
    if (!file->CommitKeepingOld(undo, saved, error)) {
      for (auto step = undo.rbegin(); step != undo.rend(); ++step) JournalUndo(*step);
      Discard();
      return false;
    }
  for (const std::string& old : saved) unlink(old.c_str());
  for (int step : undo) JournalForget(step);
  for (const auto& file : files_) SyncDirectory(DirectoryOf(file->Target()));
  files_.clear();
  return true;
}

void OutputFileSet::Discard() { files_.clear(); }

bool CheckOutputPath(const std::string& target, std::string& error) {
  if (target.empty() || target.back() == '/') {
    error = Quoted(target) + ": not a file name";
    return false;
  }
  if (const int named = DescriptorNamedBy(target); named >= 0) {
    const int flags = fcntl(named, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return true;
    error = flags < 0 ? Reason(target, errno) : Quoted(target) + ": the descriptor is not open for writing";
    return false;
  }
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    if (NotAFile(st.st_mode)) {
      error = NotAFileReason(target, st.st_mode);
      return false;
    }
    if (access(target.c_str(), W_OK) != 0) {
      error = Reason(target, errno);
      return false;
    }
  }
  const std::string dir = DirectoryOf(target);
  if (stat(dir.c_str(), &st) != 0) {
    error = Reason(target, errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = Reason(target, ENOTDIR);
    return false;
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    error = Reason(target, errno);
    return false;
  }
  if (OnKernelFileSystem(dir)) {
    error = Quoted(target) + ": lies on a kernel file system, which holds no files";
    return false;
  }
  return true;
}
