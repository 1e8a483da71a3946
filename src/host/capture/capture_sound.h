// The capture's sound: the card's samples of every frame slot kept from the file's first
// sample on, and fed to one ffmpeg as they come (never waited on while the show runs), which
// encodes them whole into a file in memory. Knows the machine only through the card's output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/capture_encoding.h"
#include "host/capture/capture_file.h"
#include "host/capture/ffmpeg_pipe.h"

class CaptureSound {
 public:
  void Begin(const CaptureSettings& settings, const std::string& ffmpeg);  // the encoder started
  void FirstSlot(uint64_t slot);  // the machine's frame slot that is the file's first frame
  // The card's samples of the file's frames 0..frames-1 read (reading moves its stream on);
  // fed to the encoder too unless feed is false (a stretch's child keeps only the pace).
  void KeepUpTo(uint64_t frames, bool feed);
  void Feed();  // what the encoder's pipe takes now
  int PendingInput() const;  // the pipe to wait on for writing while samples wait; -1 none
  // After Ctrl-C the file is often much shorter than the show: its sound alone is encoded
  // afresh, cut to frames, rather than waiting for the whole show's.
  void Restart(uint64_t frames);
  // The rest fed and the encoder ended; false with why in failure.
  bool Finish(std::string& failure);
  const CaptureFile& File() const { return file_; }
  void ForgetInChild();  // in a forked child: the descriptors closed, the encoder left alone
  void Discard();        // the encoder killed, the file gone

 private:
  void Start();

  CaptureSettings settings_;
  std::string ffmpeg_;           // the ffmpeg program's path
  uint64_t firstSlot_ = 0;       // the machine's frame slot that is the file's first frame
  uint64_t sampleBase_ = 0;      // the card's sample that is the file's first sample
  std::vector<uint8_t> samples_;  // the card's output from the first sample on
  FfmpegChild encoder_;
  CaptureFile file_;             // in memory: the encoded sound
  size_t sent_ = 0;              // samples in its pipe so far
  std::string startFailure_;     // why it could not be started; empty when it was
};
