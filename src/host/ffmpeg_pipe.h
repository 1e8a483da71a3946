// An ffmpeg child: spawned by argument vector, at most one pipe into it (so no two pipes can
// wait on each other), its error output kept, and a watchdog on every wait: no progress for
// ffmpegStallLimitMs and it is killed and reaped. Knows nothing of the show.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


extern int ffmpegStallLimitMs;  // how long a child may make no progress (10 s; tests lower it)

struct FfmpegChild {
  pid_t pid = -1;          // -1 once reaped or never started
  int input = -1;          // its standard input, non-blocking; -1 when closed or none
  int errors = -1;         // its standard error, non-blocking
  int wakeFd = -1;         // readable when the caller should look at its stop flags; -1: none
  int watchedFd = -1;      // a file it writes: growth counts as progress; -1: none
  std::function<bool()> abandon;  // true: give up at once (kill, reap)
  std::function<bool()> hurry;    // true: a second without progress is enough (after Ctrl-C)
  std::string errorTail;   // the last few kilobytes of its error output
  std::string failure;     // why we gave up on it; empty while all is well
  bool complained = false;  // it wrote to its error output (it speaks only at level error)
  std::chrono::steady_clock::time_point lastProgress{};
  long long lastSize = -1;  // the watched file's size at the last look
};

// Spawns program with args (args[0] its name); inherited descriptors stay open in it under
// their numbers; withInput gives it a pipe on standard input, else stdinFd (or /dev/null).
bool StartFfmpeg(FfmpegChild& child, const std::string& program, const std::vector<std::string>& args,
                 const std::vector<int>& inherited, bool withInput, int stdinFd, std::string& error);
// All the bytes into its input, its error output read meanwhile; false (failure set) when it
// has gone, complained, stalled or was abandoned.
bool WriteToFfmpeg(FfmpegChild& child, const uint8_t* data, size_t bytes);
// Closes its input and waits for it to end under the watchdog. Its exit status (128+n if a
// signal ended it), or -1 with failure set when we gave up on it.
int FinishFfmpeg(FfmpegChild& child);
// Kills and reaps it (nothing when it is not running).
void KillFfmpeg(FfmpegChild& child);
// Its last error lines joined with " | ", repeats left out.
std::string FfmpegLastLines(const FfmpegChild& child, int lines);
// Why it failed in one phrase: the gave-up reason, its status and its last lines.
std::string FfmpegFailure(const FfmpegChild& child, int status);
