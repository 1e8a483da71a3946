// One stretch of a capture, in the forked child that encodes it: each frame slot's screen
// snapshotted once into a queued buffer, converted and written to ffmpeg's pipe by one worker
// thread (the buffer is the only copy of the frame on our side), ffmpeg writing the stretch
// file. Knows the show only through the PC's screen snapshot.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/capture_encoding.h"
#include "host/capture/capture_file.h"
#include "host/capture/ffmpeg_pipe.h"

class StretchEncoder {
 public:
  StretchEncoder(const CaptureSettings& settings, PictureAspect aspect);
  ~StretchEncoder();
  bool Start(const std::string& ffmpegPath, const CaptureFile& output, std::string& error);
  bool Frame();  // the screen as the next frame; false once the encoder has failed
  // Waits for the queued frames and for ffmpeg to close the file: empty when it is good,
  // otherwise why not.
  std::string Finish();
  void Abandon();  // ffmpeg killed, the worker stopped
  uint64_t Written() const { return written_.load(); }

 private:
  void Work();
  bool Next(std::vector<uint8_t>& screen);

  CaptureSettings settings_;
  FrameScaler scaler_;
  std::vector<uint8_t> frame_;   // the worker's converted frame, written whole to the pipe
  std::vector<uint8_t> last_;    // the screen frame_ came from (a repeated one is not converted)
  FfmpegChild ffmpeg_;
  std::thread worker_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;   // screens waiting for the worker, in order
  std::vector<std::vector<uint8_t>> spare_;  // emptied screen buffers for reuse
  bool closing_ = false;                     // no more screens will come
  std::atomic<bool> failed_{false};          // ffmpeg failed: frames are refused
  std::atomic<bool> stop_{false};            // give up on ffmpeg at once
  std::atomic<uint64_t> written_{0};         // frames wholly in ffmpeg's pipe
};
