// tavo: the port's options first, then the show with the rest of the command line.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "host/capture/capture.h"
#include "host/command/command_line.h"
#include "host/command/console_output.h"
#include "host/export/export_assets.h"
#include "host/files/file_paths.h"
#include "host/files/message_text.h"
#include "host/session/headless_host.h"
#include "host/session/options.h"
#if TAVO_WINDOW
#include "host/window/sdl_host.h"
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
    std::fprintf(stderr, "tavo: %s; cannot render to %s instead: %s\n", reason.c_str(),
                 Quoted(options.capturePath).c_str(), error.c_str());
    return 1;
  }
  if (FindOnPath("ffmpeg").empty()) {
    std::fprintf(stderr, "tavo: %s; rendering to a video instead needs the ffmpeg program, which is not "
                         "on the PATH (Debian or Ubuntu: sudo apt-get install ffmpeg)\n", reason.c_str());
    return 1;
  }
  std::fprintf(stderr, "tavo: %s, so no window; rendering the show to %s instead\n", reason.c_str(),
               Quoted(options.capturePath).c_str());
  return RunCapture(options, false);
}

int Run(int argc, char** argv) {
  PortOptions options;
  int status = 0;
  if (AnsweredWithoutShow(argc, argv, options, status)) return status;
  RouteShowText(options);
  HandOptionsToShow(options);
  if (!options.exportDirectory.empty()) return ExportAssets(options);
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
  return status;
}

// Memory or threads running out (a process limit) end the run with one line, not an abort.
int RunGuarded(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tavo: out of memory\n");
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "tavo: %s\n", e.what());
  }
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // past a file size limit a write fails (EFBIG) and says so, nothing is left
  RouteShowText(PortOptions{});
  return FlushedStatus(RunGuarded(argc, argv));
}
