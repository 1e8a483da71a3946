// The ffmpeg child of a capture: its pipes, its process and the tail of its error output.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/capture.h"

// One input of ffmpeg, written by its own thread: ffmpeg reads its inputs in its own order
// (all of one while it probes), so the show must never wait on one pipe while ffmpeg waits on
// the other. Only the limit bounds what is held. The same queue with a deliver function and
// no descriptor is a stage of work on its own thread (the frame conversion).
struct FfmpegInput {
  int fd = -1;
  size_t limit = 0;                 // chunks queued at most before Send waits
  std::function<void(const std::vector<uint8_t>&)> deliver;  // instead of writing to fd
  std::thread writer;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::vector<uint8_t>> pending;
  std::vector<std::vector<uint8_t>> spare;  // written chunks, kept for reuse
  bool closing = false;
};

struct FfmpegPipe {
  pid_t pid = -1;
  FfmpegInput video;       // its standard input: raw RGB frames
  FfmpegInput audio;       // its descriptor 3: unsigned 8-bit mono samples
  int errorFd = -1;        // its standard error, read by reader
  std::atomic<bool> failed{false};  // ffmpeg stopped reading or reported an error
  std::atomic<bool> complained{false};  // it wrote an error line while the capture ran
  std::atomic<bool> finishing{false};  // inputs closed: what ffmpeg says now is its last word
  std::thread reader;
  std::mutex tailLock;
  std::string errorTail;   // the last few kilobytes of its error output
};

// Spawns program (found on the PATH beforehand) with args; false with a line in error.
bool StartFfmpeg(FfmpegPipe& p, const std::string& program, const std::vector<std::string>& args,
                 std::string& error);
// A stage's thread (fd -1, deliver set) and, after its last chunk, its end.
void StartStage(FfmpegPipe& p, FfmpegInput& stage, size_t limit);
void FinishStage(FfmpegInput& stage);
// Queues a copy of the bytes for the input; false once ffmpeg has gone.
bool Send(FfmpegPipe& p, FfmpegInput& input, const uint8_t* data, size_t bytes);
// Closes the inputs, waits for ffmpeg to finish the file; its exit status (128+n if killed).
int FinishFfmpeg(FfmpegPipe& p);
// Its last error lines joined with " | ", repeats left out.
std::string FfmpegLastLines(FfmpegPipe& p, int lines);
