// tavo: the port's options first, then the show with the rest of the command line.
#include <cstdio>
#include <vector>

#include "host/capture.h"
#include "host/export_assets.h"
#include "host/headless.h"
#include "host/options.h"
#if TAVO_WINDOW
#include "host/sdl_host.h"
#endif
#include "platform/runtime.h"

namespace {
// Where no display exists, a plain `tavo` makes the video it cannot show, under a name that
// is free: a file nobody named on the command line is never replaced.
int RenderInstead(PortOptions& options, const std::string& reason) {
  const bool windowAsked = options.fullscreen || options.scale != 0 || options.integerScaling ||
                           options.aspect != PictureAspect::fourByThree;
  if (windowAsked) {
    std::fprintf(stderr, "tavo: %s; use --headless or --capture FILE\n", reason.c_str());
    return 1;
  }
  options.capturePath = FreeCaptureName("tavo.mp4");
  std::string error;
  if (!CheckWritable(options.capturePath, error, "capture")) {
    std::fprintf(stderr, "tavo: %s; cannot render to '%s' instead: %s\n", reason.c_str(),
                 options.capturePath.c_str(), error.c_str());
    return 1;
  }
  if (FindOnPath("ffmpeg").empty()) {
    std::fprintf(stderr, "tavo: %s; rendering to a video instead needs the ffmpeg program, which is not "
                         "on the PATH (Debian or Ubuntu: sudo apt-get install ffmpeg)\n", reason.c_str());
    return 1;
  }
  std::fprintf(stderr, "tavo: %s, so no window; rendering the show to '%s' instead\n", reason.c_str(),
               options.capturePath.c_str());
  return RunCapture(options, false);
}
}  // namespace

int main(int argc, char** argv) {
  PortOptions options;
  std::string error;
  if (!ParsePortOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tavo 1.0.0");
    return 0;
  }
  std::vector<const char*> showArgv;
  for (const std::string& a : options.showArguments) showArgv.push_back(a.c_str());
  SetArguments(static_cast<int>(showArgv.size()), showArgv.data());
  randomizeFixed = options.seedGiven;
  randomizeSeed = options.seed;
  if (!options.exportDirectory.empty()) {
    const int exported = ExportAssets(options);
    FlushOutput();
    return exported;
  }
  int status = 0;
  if (!options.capturePath.empty()) {
    status = RunCapture(options);
  } else if (options.headless) {
    status = RunHeadless(options);
  } else {
    std::string noDisplay;
#if TAVO_WINDOW
    status = RunWindowed(options, noDisplay);
#else
    noDisplay = "this build has no window (SDL2 was missing when it was configured)";
#endif
    if (!noDisplay.empty()) status = RenderInstead(options, noDisplay);
  }
  FlushOutput();
  return status;
}
