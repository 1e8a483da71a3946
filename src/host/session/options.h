// The port's own options (those beginning with "--"), parsed from one table that also gives
// the usage text and the man page, with the table of refused combinations. Everything else on
// the command line is the show's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ScreenshotRequest {
  int32_t tick;      // showClock at which the screen is written
  std::string path;  // indexed PNG, 640x400
  bool taken;
};

struct StateSaveRequest {
  int32_t tick;      // the state is taken at the first frame's end with showClock >= tick
  std::string path;  // the state file
  bool taken;
};

// How much a capture trades encoding time for file size (a lossless .mkv is always whole).
enum class CaptureQuality { small, share, best };
bool CaptureQualityOf(const std::string& name, CaptureQuality& quality);
const char* CaptureQualityName(CaptureQuality quality);
// A capture's container and codecs, chosen from the file's extension; false for an unknown one.
enum class CaptureFormat { mp4, mkv, webm };
bool CaptureFormatOf(const std::string& path, CaptureFormat& format);

// How the 640x400 picture fills a window or a video frame.
enum class PictureAspect { fourByThree, square, stretch };

struct PortOptions {
  bool headless = false;
  bool benchmark = false;
  bool fingerprint = false;  // headless, then hash lines of the presented frames and samples
  bool fullscreen = false;
  bool help = false;          // -h or --help: the usage, then exit
  bool version = false;
  bool listScenes = false;    // --list-scenes: the scenes and their start, then exit
  int fps = 50;              // frame slots a second; 0 presents without waiting
  bool fpsGiven = false;     // --fps was on the command line
  int scale = 0;             // window scale; 0 = 1280x960
  PictureAspect aspect = PictureAspect::fourByThree;
  bool integerScaling = false;  // whole multiples of the source pixels only (window)
  std::string capturePath;      // --capture: video file; empty = no capture
  int captureWidth = 1280, captureHeight = 960;
  bool captureSizeGiven = false;  // --capture-size was on the command line
  CaptureQuality quality = CaptureQuality::share;
  int captureJobs = 0;          // encoders side by side; 0 = one per core, fewer for short parts
  bool seedGiven = false;
  int32_t seed = 0;
  int32_t stopAt = -1;       // showClock from which Esc is held; -1 = never
  int32_t startAt = -1;      // showClock from which anything is shown or sent; -1 = from the start
  std::vector<ScreenshotRequest> screenshots;
  std::vector<StateSaveRequest> saveStates;  // --save-state, in the order given
  std::string loadStatePath;                 // --load-state FILE; empty = from power-on
  std::vector<uint8_t> loadedState;          // its state, checked whole when the option was read
  int32_t loadedTick = -1;                   // its show tick; -1 = none
  std::string exportDirectory;             // --export-assets DIR; empty = play the show
  std::vector<std::string> showArguments;  // the show's own command line, program name first
};

// Parses argv. On error returns false with a one-line message in error.
bool ParsePortOptions(int argc, const char* const* argv, PortOptions& options, std::string& error);

// One entry of the option table as the usage text and the man page show it.
struct OptionHelp {
  const char* name;      // with its dashes
  const char* argument;  // what its value looks like; null when it takes none
  const char* help;      // one sentence
};
std::vector<OptionHelp> OptionHelps();

// A rule between options: each of options is refused with (or without) any of others, unless
// unless is also given. "--fps 0" stands for that value.
enum class CombinationKind { with, without };
struct RefusedCombination {
  std::span<const char* const> options;
  const char* reason;  // completes "OPTION ...": why it cannot go with the others
  CombinationKind kind;
  std::span<const char* const> others;
  const char* unless;  // null: none
};
std::span<const RefusedCombination> RefusedCombinations();

// The port's one line on arguments handed to the show that are not of the show's own form
// (a first argument -0 to -9 or 0 to 9); empty when there are none.
std::string StrayArgumentNote(const PortOptions& options);

// Whether path can be written as an output file, looked at without opening anything (a FIFO
// or device is refused); error says "cannot write WHAT file 'PATH': reason".
bool CheckWritable(const std::string& path, std::string& error, const char* what = "screenshot");
// Whether dir can take an export: it, or else the nearest of its parents that exists, is a
// writable directory on a file system that holds files; error says why not.
bool CheckExportDirectory(const std::string& dir, std::string& error);
