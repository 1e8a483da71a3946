// The capture's finisher: once every stretch is in, ffmpeg joins their files (the last cut
// to what is used) with the encoded sound into a temporary beside the target, without
// encoding anything again; ffmpeg reads that file back, and only a file that holds every
// frame and the sound as long is put under the target's name. Knows nothing of the show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/capture_encoding.h"
#include "host/capture/capture_file.h"

class CaptureFinisher {
 public:
  CaptureFinisher(const CaptureSettings& settings, std::string ffmpeg) : settings_(settings), ffmpeg_(std::move(ffmpeg)) {}
  // parts and the sound into output, made beside target, frames long; cut to that unless the
  // show ended there (its sound then holds exactly the frames' samples).
  bool Join(const std::vector<CapturePart>& parts, const CaptureFile& sound, uint64_t frames, bool cut,
            const std::string& target, CaptureFile& output, std::string& failure);
  // ffmpeg reads the whole file back: every frame there, the sound as long as the picture.
  bool ReadBack(const CaptureFile& output, uint64_t frames, std::string& failure);
  // output put at target: replacing what is there or, without replaceExisting, under the next
  // free name (target follows it) when something appeared there meanwhile.
  bool Commit(CaptureFile& output, std::string& target, bool replaceExisting, std::string& failure);

 private:
  CaptureSettings settings_;
  std::string ffmpeg_;  // the ffmpeg program's path
};
