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

struct PortOptions {
  bool headless = false;
  bool benchmark = false;
  bool fullscreen = false;
  bool help = false;
  bool version = false;
  int fps = 50;              // frame slots a second; 0 presents without waiting
  int scale = 0;             // window scale; 0 = 1280x960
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
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*rgb)[3],
                     std::string& error);
bool CheckWritable(const std::string& path, std::string& error);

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
