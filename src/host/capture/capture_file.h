// Where a capture's bytes live before they are a file: temporaries in the target's directory,
// created exclusively (never through a link, never a name anyone can guess), handed to ffmpeg
// by descriptor, and only moved onto the target once the whole file is known to be good.
#pragma once

#include <cstdint>
#include <string>

struct CaptureFile {
  int fd = -1;           // open read-write; -1 when none
  std::string dir;       // the target's directory ("." for a bare name)
  std::string tempName;  // its name in dir while it has one; empty when nameless
};

// A stretch's file and the frames of it a capture uses.
struct CapturePart {
  const CaptureFile* file;
  uint64_t frames;
};

// A nameless file in the directory of target (a named exclusive one, unlinked at once, where
// the file system cannot make nameless ones). False with the reason in error.
bool OpenNamelessTemp(const std::string& target, CaptureFile& file, std::string& error);
// A nameless file in memory, for what only ffmpeg reads back.
bool OpenMemoryTemp(const char* name, CaptureFile& file, std::string& error);
// A file that will become target: nameless where the system allows, else exclusively named.
bool OpenTargetTemp(const std::string& target, CaptureFile& file, std::string& error);
// The path by which a child that inherited the descriptor opens the same file.
std::string DescriptorPath(const CaptureFile& file);
// Puts the file at target: replacing a file or link there (whose permissions it takes), or,
// with keepExisting, failing with EEXIST in errnoOut when something is; a FIFO, device or
// directory there is never replaced (EEXIST, EISDIR). The file is closed on success.
bool CommitTemp(CaptureFile& file, const std::string& target, bool keepExisting, int& errnoOut);
// Closes and removes the temporary (its name too, if it still names our file).
void DiscardTemp(CaptureFile& file);
// Bytes in the file so far; -1 when it cannot be told.
long long TempSize(const CaptureFile& file);
// Removes what a killed capture to target left beside it: named temporaries no live tavo holds.
void RemoveStaleTemps(const std::string& target);
// The first of base, base-2, base-3, ... (before its extension) that names nothing yet.
std::string FreeCaptureName(const std::string& base);
