// The capture: the show on virtual time, every frame slot's screen and the card's samples of
// that slot encoded to a video file by the ffmpeg program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/options.h"
#include "pc/pc.h"

// Container and codecs chosen from the file's extension; false for an unknown one.
enum class CaptureFormat { mp4, mkv, webm };
bool CaptureFormatOf(const std::string& path, CaptureFormat& format);
constexpr uint32_t captureAudioRate = soundStreamRate;  // the card's output samples a second
FrameLayout LayoutFor(CaptureFormat format);  // what ffmpeg is sent: RGB for lossless
// ffmpeg's whole argument vector (program name first) reading raw frames on its standard
// input and unsigned 8-bit mono samples on descriptor 3, writing target.
std::vector<std::string> FfmpegArguments(CaptureFormat format, int width, int height, int fps,
                                         const std::string& target);
// Where an executable of that name is on the PATH; empty when nowhere.
std::string FindOnPath(const std::string& name);
// Samples of frame n at fps: floor((n+1)R/F) - floor(nR/F), from absolute counts.
uint64_t CaptureSamplesBefore(uint64_t frame, int fps);
// Runs the show on virtual time into options.capturePath; returns the exit status.
int RunCapture(PortOptions& options);
