// What ffmpeg is told for a capture: the codecs and settings of each format and quality (the
// options name them: session/options.h), and the argument vectors of the four kinds of ffmpeg
// run (a stretch, the sound, the join, the read-back). Knows nothing of processes, files or
// the show's run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/session/frame_scaler.h"
#include "host/session/options.h"
#include "pc/pc.h"

constexpr uint32_t captureAudioRate = soundStreamRate;  // the card's output samples a second
FrameLayout LayoutFor(CaptureFormat format);  // what ffmpeg is sent: RGB for lossless

struct CaptureSettings {
  CaptureFormat format = CaptureFormat::mp4;
  CaptureQuality quality = CaptureQuality::share;
  int width = 1280, height = 960, fps = 50;
  int threads = 1;  // the video encoder's threads
};
// ffmpeg's argument vector (program name first) encoding raw frames from its standard input,
// video alone, into the intermediate stretch file at output (a path ffmpeg opens).
std::vector<std::string> StretchArguments(const CaptureSettings& s, const std::string& output);
// ffmpeg's argument vector encoding the card's unsigned 8-bit mono samples read from the URL samples into
// the intermediate sound file at output.
std::vector<std::string> SoundArguments(const CaptureSettings& s, const std::string& samples, const std::string& output);
// ffmpeg's argument vector joining the stretches listed on its standard input (a concat list)
// with the encoded sound into output; unless seconds is empty, cut to frames and seconds (to
// the microsecond). Nothing is encoded again.
std::vector<std::string> JoinArguments(const CaptureSettings& s, uint64_t frames, const std::string& seconds,
                                       const std::string& sound, const std::string& output);
// ffmpeg's argument vector reading output back, its counts written to progress.
std::vector<std::string> ReadBackArguments(const std::string& file, const std::string& progress);
// Samples of frames 0..frame-1 at fps: floor(frame * R / F), from absolute counts.
uint64_t CaptureSamplesBefore(uint64_t frame, int fps);
