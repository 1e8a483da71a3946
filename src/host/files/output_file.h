// Files the port writes, whole or not at all: each goes to a temporary created exclusively
// beside its target (unpredictable name, never through a link), is synced and checked, then
// renamed over the target. A failure removes the temporary and says why. A target that names
// one of the process's descriptors ("-", /dev/stdout, /dev/fd/N) is that descriptor: the
// bytes are kept in memory and written to it whole at the commit. Knows no formats.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Discard(); }  // a temporary never committed goes
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary in target's directory; false with the reason in error.
  bool Open(const std::string& target, std::string& error);
  // Appends; after a failure every later call fails too and Commit reports the first reason.
  bool Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Syncs and closes the temporary (Commit does it too; a nameless one stays open until the
  // commit names it); on failure the temporary is removed.
  bool Sync(std::string& error);
  // Syncs, closes and renames over the target; on failure the temporary is removed.
  bool Commit(std::string& error);
  void Discard();
  // Gives up after a failure of the caller's own: discards, and error names the first write
  // failure if there was one, else the caller's reason.
  void Abandon(std::string_view reason, std::string& error);

  bool IsOpen() const { return fd_ >= 0 || descriptor_ >= 0; }
  int Descriptor() const { return fd_; }                 // for a writer that takes a descriptor
  const std::string& TemporaryPath() const { return temporary_; }  // empty while nameless
  const std::string& Target() const { return target_; }

 private:
  friend class OutputFileSet;
  void Renamed();  // the temporary is the target now
  bool NameTemporary();  // a nameless temporary gets its hidden name; false with errno
  bool Named(std::string& error);  // NameTemporary and the close, for a synced nameless one
  // Commit for a set: the older file kept aside, the steps that undo it added to undo, the
  // names of the kept ones to saved.
  bool CommitKeepingOld(std::vector<int>& undo, std::vector<std::string>& saved, std::string& error);

  bool CommitToDescriptor(std::string& error);

  int fd_ = -1;             // the temporary, open for writing; -1 when none
  int descriptor_ = -1;     // the process's descriptor the target names; -1 for a file
  std::string held_;        // for a descriptor: the bytes so far
  int removal_ = -1;        // the journal's step removing the temporary on a signal; -1 none
  std::string target_;      // the name the file gets once committed
  std::string temporary_;   // its hidden name until then; empty when none or nameless (fd_ >= 0)
  int firstError_ = 0;      // errno of the first failed write; 0 = none
  bool synced_ = false;     // the temporary is complete on disk and closed
};

// Files that appear together or not at all: all are written to their temporaries first, and
// all are synced before any is renamed, so a full disk leaves none of them (and the old
// files as they were). A rename that fails late puts back the older files of those already
// renamed; an interrupting signal does the same through the journal.
class OutputFileSet {
 public:
  // A new member; null with the reason in error when its temporary cannot be made.
  OutputFile* Add(const std::string& target, std::string& error);
  bool Commit(std::string& error);  // on failure nothing of the set is left, the old files kept
  void Discard();

 private:
  std::vector<std::unique_ptr<OutputFile>> files_;  // in the order added
};

// One file from bytes in memory.
bool WriteWholeFile(const std::string& target, const void* data, size_t size, std::string& error);
inline bool WriteWholeFile(const std::string& target, const std::vector<unsigned char>& bytes,
                           std::string& error) {
  return WriteWholeFile(target, bytes.data(), bytes.size(), error);
}
inline bool WriteWholeFile(const std::string& target, std::string_view text, std::string& error) {
  return WriteWholeFile(target, text.data(), text.size(), error);
}

// Whether target can be made by OutputFile, looked at without opening it: its directory must
// be a writable directory; an existing target must be a writable regular file (or a link,
// which is replaced, not followed). A FIFO, device, socket or directory is refused; a
// descriptor's name must name one open for writing. False with the reason in error, e.g.
// "'x/y.png': No such file or directory".
bool CheckOutputPath(const std::string& target, std::string& error);
