// The port's own command line: options that begin with "--". Everything else, in order, is
// the show's command line. Every error is one line, reported before the show starts.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/host.h"

namespace {
bool ParseInt(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty() || text.size() > 20) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < low || v > high) return false;
  if (text[0] == ' ' || text[0] == '+' || text[0] == '\t') return false;
  value = v;
  return true;
}

constexpr long long maxTick = std::numeric_limits<int32_t>::max();
}  // namespace

const char* UsageText() {
  return "usage: tavo [options] [show argument]\n"
         "  show argument   -0 or 0: no sound; -1 .. -9 or 1 .. 9: DMA channel\n"
         "  --headless           no window and no audio; virtual time, as fast as possible\n"
         "  --benchmark          headless run reporting frames and CPU time per scene\n"
         "  --fingerprint        headless run, then a hash line per scene and one of the show\n"
         "  --seed N             seed the random generator with N instead of the time of day\n"
         "  --fps N              frame slots per second (default 50; 0 = no frame pacing)\n"
         "  --stop-at TICK       hold Esc from show tick TICK on\n"
         "  --screenshot TICK:FILE  write the screen as a PNG when the show clock reaches TICK\n"
         "  --capture FILE       render the show to a video file (.mp4, .mkv or .webm) with ffmpeg\n"
         "  --capture-size WxH   size of the captured video (default 1280x960)\n"
         "  --fullscreen         start in fullscreen\n"
         "  --scale N            window of 640*N x 480*N pixels (default 1280x960; 400*N high if square)\n"
         "  --aspect A           4:3 (default), square (square pixels, 16:10) or stretch\n"
         "  --integer-scaling    window: whole multiples of the picture's rows only\n"
         "  --export-assets DIR  write the song (WAV, module), font, greetings, picture, models; exit\n"
         "  --help, --version\n"
         "keys: Esc ends the show; F11 or Alt+Enter toggles fullscreen\n";
}

bool ParsePortOptions(int argc, const char* const* argv, PortOptions& options, std::string& error) {
  options.showArguments.assign(1, argc > 0 && argv[0] ? argv[0] : "tavo");
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (optionsEnded || arg.rfind("--", 0) != 0) {
      options.showArguments.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg, value;
    bool hasValue = false;
    if (const size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq), value = arg.substr(eq + 1), hasValue = true;
    }
    const bool takesValue = name == "--seed" || name == "--fps" || name == "--stop-at" ||
                            name == "--screenshot" || name == "--scale" ||
                            name == "--capture" || name == "--capture-size" || name == "--aspect" ||
                            name == "--export-assets";
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      value = argv[++i] ? argv[i] : "";
    } else if (!takesValue && hasValue) {
      error = name + " takes no value";
      return false;
    }
    long long n = 0;
    if (name == "--headless") {
      options.headless = true;
    } else if (name == "--benchmark") {
      options.benchmark = options.headless = true;
    } else if (name == "--fingerprint") {
      options.fingerprint = options.headless = true;
    } else if (name == "--fullscreen") {
      options.fullscreen = true;
    } else if (name == "--integer-scaling") {
      options.integerScaling = true;
    } else if (name == "--aspect") {
      if (value == "4:3") options.aspect = PictureAspect::fourByThree;
      else if (value == "square") options.aspect = PictureAspect::square;
      else if (value == "stretch") options.aspect = PictureAspect::stretch;
      else {
        error = "--aspect needs 4:3, square or stretch, not '" + value + "'";
        return false;
      }
    } else if (name == "--capture") {
      CaptureFormat format{};
      if (value.empty() || !CaptureFormatOf(value, format)) {
        error = "--capture needs a file name ending in .mp4, .mkv or .webm, not '" + value + "'";
        return false;
      }
      if (!CheckWritable(value, error, "capture")) return false;
      options.capturePath = value;
    } else if (name == "--capture-size") {
      const size_t x = value.find('x');
      long long h = 0;
      if (x == std::string::npos || !ParseInt(value.substr(0, x), 16, 7680, n) ||
          !ParseInt(value.substr(x + 1), 16, 4320, h) || n % 2 != 0 || h % 2 != 0) {
        error = "--capture-size needs WIDTHxHEIGHT, even numbers from 16x16 to 7680x4320, not '" + value + "'";
        return false;
      }
      options.captureWidth = static_cast<int>(n), options.captureHeight = static_cast<int>(h);
    } else if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--seed") {
      if (!ParseInt(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n)) {
        error = "--seed needs a whole number from -2147483648 to 2147483647, not '" + value + "'";
        return false;
      }
      options.seedGiven = true, options.seed = static_cast<int32_t>(n);
    } else if (name == "--fps") {
      if (!ParseInt(value, 0, 1000, n)) {
        error = "--fps needs a whole number from 0 to 1000, not '" + value + "'";
        return false;
      }
      options.fps = static_cast<int>(n);
    } else if (name == "--scale") {
      if (!ParseInt(value, 1, 8, n)) {
        error = "--scale needs a whole number from 1 to 8, not '" + value + "'";
        return false;
      }
      options.scale = static_cast<int>(n);
    } else if (name == "--stop-at") {
      if (!ParseInt(value, 0, maxTick, n)) {
        error = "--stop-at needs a show tick from 0 to 2147483647, not '" + value + "'";
        return false;
      }
      options.stopAt = static_cast<int32_t>(n);
    } else if (name == "--screenshot") {
      const size_t colon = value.find(':');
      if (colon == std::string::npos || !ParseInt(value.substr(0, colon), 0, maxTick, n) ||
          colon + 1 >= value.size()) {
        error = "--screenshot needs TICK:FILE with a show tick from 0 to 2147483647, not '" + value + "'";
        return false;
      }
      const std::string path = value.substr(colon + 1);
      if (!CheckWritable(path, error)) return false;
      options.screenshots.push_back({static_cast<int32_t>(n), path, false});
    } else if (name == "--export-assets") {
      if (value.empty()) {
        error = "--export-assets needs a directory";
        return false;
      }
      if (!CheckExportDirectory(value, error)) return false;
      options.exportDirectory = value;
    } else {
      error = "unknown option " + name + " (try --help)";
      return false;
    }
  }
  if (!options.capturePath.empty() && options.fps == 0) {
    error = "--capture needs frame slots: --fps from 1 to 1000";
    return false;
  }
  if (!options.capturePath.empty() && options.benchmark) {
    error = "--capture and --benchmark cannot be combined";
    return false;
  }
  if (!options.capturePath.empty() && options.fingerprint) {
    error = "--capture and --fingerprint cannot be combined";
    return false;
  }
  return true;
}
