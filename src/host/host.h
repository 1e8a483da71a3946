// Hosts of the virtual PC: headless (virtual time), the window (real time), and what both
// share: the port's options, screenshots, the Esc-at-tick option and the benchmark report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"

struct ScreenshotRequest {
  int32_t tick;      // showClock at which the screen is written
  std::string path;  // indexed PNG, 640x400
  bool taken;
};

// How the 640x400 picture fills a window or a video frame.
enum class PictureAspect { fourByThree, square, stretch };

struct PortOptions {
  bool headless = false;
  bool benchmark = false;
  bool fingerprint = false;  // headless, then hash lines of the presented frames and samples
  bool fullscreen = false;
  bool help = false;
  bool version = false;
  int fps = 50;              // frame slots a second; 0 presents without waiting
  int scale = 0;             // window scale; 0 = 1280x960
  PictureAspect aspect = PictureAspect::fourByThree;
  bool integerScaling = false;  // whole multiples of the source pixels only (window)
  std::string capturePath;      // --capture: video file; empty = no capture
  int captureWidth = 1280, captureHeight = 960;
  bool seedGiven = false;
  int32_t seed = 0;
  int32_t stopAt = -1;       // showClock from which Esc is held; -1 = never
  std::vector<ScreenshotRequest> screenshots;
  std::string exportDirectory;             // --export-assets DIR; empty = play the show
  std::vector<std::string> showArguments;  // the show's own command line, program name first
};

// Parses argv. On error returns false with a one-line message in error.
bool ParsePortOptions(int argc, const char* const* argv, PortOptions& options, std::string& error);
const char* UsageText();

// Installs the option-driven observers (stop-at, screenshots) on the machine.
void InstallSessionObservers(PortOptions& options);
// 8-bit PNG: grey when rgb is null, else indexed with the 256 colours given.
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* pixels,
                  const uint8_t (*rgb)[3], std::string& error);
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*rgb)[3],
                     std::string& error);
bool CheckWritable(const std::string& path, std::string& error, const char* what = "screenshot");

// The picture's place in a w x h output: the whole of it for stretch, otherwise the largest
// rectangle of the aspect, centred. integerSteps keeps whole multiples of source rows (and,
// for square pixels or stretch, of columns) when at least one fits.
struct PictureRect {
  int x, y, w, h;
};
PictureRect FitPicture(int w, int h, PictureAspect aspect, bool integerSteps);

// Headless host: virtual time advances only in the machine's waits.
constexpr PcTime headlessPollCost = 1193;  // one keyboard poll costs about 1 ms of virtual time
void AttachHeadlessHost(int fps);
// Frame observer (capture): called with n = 0, 1, 2 ... at machine time ceil(n * pitInputHz /
// headlessObserverFps), before a tick due at the same moment.
extern int headlessObserverFps;
extern void (*headlessFrameObserver)(uint64_t frameIndex);
void HeadlessAdvanceTo(PcTime t);
PcTime HeadlessNow();

// Benchmark report (per scene frames and CPU time), fed from the keyboard poll.
void BenchmarkStart();
void BenchmarkPoll();
void BenchmarkReport();

// --export-assets: start-up text and prerender, then the content as files; no show.
bool CheckExportDirectory(const std::string& dir, std::string& error);
int ExportAssets(const PortOptions& options);

// Runs the whole show headless with the given options; returns the exit status.
int RunHeadless(PortOptions& options);

// ---- Capture: the show on virtual time, encoded to a video file by ffmpeg -------------------
// Frame conversion: the screen's 640x400 indices through 256 palette entries, enlarged by
// whole steps (nearest) and reduced by area averaging to the picture's rectangle of a
// width x height frame; outside it black. Either packed RGB (3 bytes a pixel) or planar
// Y'CbCr 4:2:0 in BT.709 limited range (chroma of 2x2 pixels averaged; even sizes).
enum class FrameLayout { rgb24, yuv420 };
struct FrameScaler {
  int width = 0, height = 0;
  FrameLayout layout = FrameLayout::rgb24;
  PictureRect rect{};
  struct Tap {
    uint16_t source;  // source column or row
    uint32_t weight;  // out of 65536; an output's taps sum to 65536
  };
  std::vector<Tap> columnTaps, rowTaps;       // taps of every output column, row, in order
  std::vector<uint16_t> columnFirst, rowFirst;  // first tap of output i; entry count+1 ends
  std::vector<Tap> chromaTaps;                // yuv420: rows 2j and 2j+1 together, halved
  std::vector<uint16_t> chromaFirst;
  uint16_t colour[256][3];                    // the palette in the layout's components, * 256
  // Source rows scaled to the picture's width, component * 256: rgb24 interleaved
  // (400 x rect.w x 3); yuv420 in planes (luma 400 x rect.w, then Cb and Cr at half width).
  std::vector<uint16_t> rowScratch;
  std::vector<uint16_t> fullRow;              // yuv420: one row's components before halving
};
void SetUpFrameScaler(FrameScaler& scaler, int width, int height, PictureAspect aspect, FrameLayout layout);
size_t FrameBytes(const FrameScaler& scaler);
// Converts one screen (pixels: 256000 indices, rgb: 8-bit palette) into out (FrameBytes).
void ScaleFrame(FrameScaler& scaler, const uint8_t* pixels, const uint8_t (*rgb)[3], uint8_t* out);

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
// The card's output for the capture: count samples from absolute slot first (128 = silence).
extern void (*captureAudioSource)(uint64_t first, uint8_t* out, uint32_t count);
// Samples of frame n at fps: floor((n+1)R/F) - floor(nR/F), from absolute counts.
uint64_t CaptureSamplesBefore(uint64_t frame, int fps);
// Runs the show on virtual time into options.capturePath; returns the exit status.
int RunCapture(PortOptions& options);
