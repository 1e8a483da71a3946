// An ffmpeg child: spawned by argument vector, at most one pipe into it (so no two pipes can
// wait on each other), its error output kept, and a watchdog on every wait: no progress for
// ffmpegStallLimitMs, or past its deadline, and it is killed and reaped. Progress is what the
// encoder must do: bytes taken from its pipe while it has one; once that is closed, its file
// growing, for at most finishLimitFactor stall limits; its chatter on stderr never is.
// Knows nothing of the show.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


extern int ffmpegStallLimitMs;  // how long a child may make no progress (10 s; tests lower it)
constexpr int finishLimitFactor = 3;  // finishing a file (after its input) takes at most 3 stall limits

struct FfmpegChild {
  pid_t pid = -1;          // -1 once reaped or never started
  int input = -1;          // its standard input, non-blocking; -1 when closed or none
  int errors = -1;         // its standard error, non-blocking
  int wakeFd = -1;         // readable when the caller should look at its stop flags; -1: none
  int watchedFd = -1;      // a file it writes: growth after its input's end is progress; -1: none
  pid_t group = 0;         // the process group it joins; 0: one of its own
  // A bounded job (a join, a read-back) must have ended by then, whatever it seems to do;
  // zero: none, it is judged by its progress instead.
  std::chrono::steady_clock::time_point deadline{};
  std::function<bool()> abandon;  // true: give up at once (kill, reap)
  std::function<bool()> hurry;    // true: a second without progress is enough (after Ctrl-C)
  std::string errorTail;   // the last few kilobytes of its error output
  std::string failure;     // why we gave up on it; empty while all is well
  bool complained = false;  // it wrote to its error output (it speaks only at level error)
  std::chrono::steady_clock::time_point lastProgress{};
  long long lastSize = -1;  // the watched file's size at the last look
  std::chrono::steady_clock::time_point finishBy{};  // once its input is closed: it must end by then
  int signal = 0;           // the signal that ended it; 0 when none did
};

// Spawns program with args (args[0] its name); inherited descriptors stay open in it under
// their numbers; withInput gives it a pipe on standard input, else stdinFd (or /dev/null).
bool StartFfmpeg(FfmpegChild& child, const std::string& program, const std::vector<std::string>& args,
                 const std::vector<int>& inherited, bool withInput, int stdinFd, std::string& error);
// All the bytes into its input, its error output read meanwhile; false (failure set) when it
// has gone, complained, stalled or was abandoned.
bool WriteToFfmpeg(FfmpegChild& child, const uint8_t* data, size_t bytes);
// Closes its input and waits for it to end under the watchdog. Its exit status (128+n if a
// signal ended it, which signal says), or -1 with failure set when we gave up on it.
int FinishFfmpeg(FfmpegChild& child);
// Kills and reaps it (nothing when it is not running).
void KillFfmpeg(FfmpegChild& child);
// Its last error lines joined with " | ", repeats left out.
std::string FfmpegLastLines(const FfmpegChild& child, int lines);
// Why it failed in one phrase: the gave-up reason, its status or signal and its last lines.
std::string FfmpegFailure(const FfmpegChild& child, int status);
