// The port's own command line: options that begin with "--", each one entry of the table
// below (name, argument, help, handler), which also gives the usage text. Everything else, in
// order, is the show's command line. Every error is one line, reported before the show starts.
#include "host/options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/capture.h"
#include "host/export_assets.h"
#include "host/key_table.h"
#include "host/message_text.h"
#include "host/output_file.h"
#include "host/show_link.h"
#include "host/state_file.h"

namespace {
// Takes the whole text as one decimal number within low and high, both included. On failure value
// keeps what it held.
bool ParseInt(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty() || text.size() > 20) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an error left from earlier
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // end still at the start means no digits were found; end short of the terminator means something
  // follows them, as in "12abc".
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < low || v > high) return false;
  // strtoll itself skips leading blanks and takes a plus sign, so " 5" and "+5" have to be refused
  // here; a minus is left to the range test.
  if (text[0] == ' ' || text[0] == '+' || text[0] == '\t') return false;
  value = v;
  return true;
}

// A tick that passes ParseInt with this limit fits the int32_t it is cast to below. The messages
// spell the number out as 2147483647.
constexpr long long maxTick = std::numeric_limits<int32_t>::max();

// A whole number in [low, high] into field; otherwise error names the option and the range.
template <typename T>
bool Whole(const std::string& value, long long low, long long high, T& field, std::string& error,
           const char* option, const char* what) {
  long long n = 0;
  if (!ParseInt(value, low, high, n)) {
    error = std::string(option) + " needs " + what + " from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not " + Quoted(value);
    return false;
  }
  // The cast loses nothing only while low and high fit T, so a caller has to choose the range for
  // its field's type.
  field = static_cast<T>(n);
  return true;
}

bool ParseAspect(const std::string& value, PortOptions& o, std::string& error) {
  if (value == "4:3") o.aspect = PictureAspect::fourByThree;
  else if (value == "square") o.aspect = PictureAspect::square;
  else if (value == "stretch") o.aspect = PictureAspect::stretch;
  else error = "--aspect needs 4:3, square or stretch, not " + Quoted(value);
  // Success is read from error, which therefore has to be empty on entry: ParsePortOptions clears
  // it first and stops at the first failure.
  return error.empty();
}

bool ParseCapture(const std::string& value, PortOptions& o, std::string& error) {
  CaptureFormat format{};
  // Only whether the name's ending is known counts here; the format found is dropped and just the
  // path is kept.
  if (value.empty() || !CaptureFormatOf(value, format)) {
    error = "--capture needs a file name ending in .mp4, .mkv or .webm, not " + Quoted(value);
    return false;
  }
  if (!CheckWritable(value, error, "capture")) return false;
  o.capturePath = value;
  return true;
}

bool ParseCaptureSize(const std::string& value, PortOptions& o, std::string& error) {
  // "1280x960" splits at index 4 into 1280 and 960. In "1280x720x2" the second part is "720x2",
  // which ParseInt refuses.
  const size_t x = value.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseInt(value.substr(0, x), 16, 7680, w) ||
      !ParseInt(value.substr(x + 1), 16, 4320, h) || w % 2 != 0 || h % 2 != 0) {
    error = "--capture-size needs WIDTHxHEIGHT, even numbers from 16x16 to 7680x4320, not " + Quoted(value);
    return false;
  }
  o.captureWidth = static_cast<int>(w), o.captureHeight = static_cast<int>(h);
  // Kept apart from the numbers so that CheckCombinations can refuse a size without --capture,
  // even one equal to the default.
  o.captureSizeGiven = true;
  return true;
}

bool ParseQuality(const std::string& value, PortOptions& o, std::string& error) {
  if (!CaptureQualityOf(value, o.quality)) error = "--quality needs small, share or best, not " + Quoted(value);
  return error.empty();
}

bool ParseSeed(const std::string& value, PortOptions& o, std::string& error) {
  o.seedGiven = true;
  return Whole(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), o.seed,
               error, "--seed", "a whole number");
}

bool ParseScreenshot(const std::string& value, PortOptions& o, std::string& error) {
  // The first colon splits, so the file name may hold more: "100:a:b.png" is tick 100 and file
  // "a:b.png". A colon at the very end leaves no name and is refused.
  const size_t colon = value.find(':');
  long long tick = 0;
  if (colon == std::string::npos || !ParseInt(value.substr(0, colon), 0, maxTick, tick) ||
      colon + 1 >= value.size()) {
    error = "--screenshot needs TICK:FILE with a show tick from 0 to 2147483647, not " + Quoted(value);
    return false;
  }
  const std::string path = value.substr(colon + 1);
  if (!CheckWritable(path, error)) return false;
  // Requests add up in the order given, so the option can be repeated.
  o.screenshots.push_back({static_cast<int32_t>(tick), path, false});
  return true;
}

// A show tick, m:ss (50 ticks a second) or "scene N".
bool ParseStartAt(const std::string& value, PortOptions& o, std::string& error) {
  long long n = 0, minutes = 0, seconds = 0;
  const size_t colon = value.find(':');
  const int scenes = ShowSceneCount();
  // The forms are tried in turn, and one that does not fit falls through to the next. "scene 0" is
  // out of range here and is neither a time nor a number, so it ends in the message that names the
  // scenes.
  if (value.rfind("scene ", 0) == 0 && ParseInt(value.substr(6), 1, scenes, n)) {
    o.startAt = ShowSceneCue(static_cast<int>(n));
  } else if (colon != std::string::npos && value.size() == colon + 3 &&
             ParseInt(value.substr(0, colon), 0, 99, minutes) && ParseInt(value.substr(colon + 1), 0, 59, seconds)) {
    // "2:05" gives (2 * 60 + 5) * 50 = 6250. The size test wants exactly two characters after the
    // colon, so "2:5" is refused.
    o.startAt = static_cast<int32_t>((minutes * 60 + seconds) * 50);
  } else if (ParseInt(value, 0, maxTick, n)) {
    o.startAt = static_cast<int32_t>(n);
  } else {
    error = "--start-at needs a show tick, m:ss or 'scene N' (N from 1 to " + std::to_string(scenes) + "), not " +
            Quoted(value);
    return false;
  }
  // All three forms meet here, so a scene's cue is held to the same limit as a typed tick. A start
  // equal to the show's length is already too late.
  if (o.startAt < showLengthTicks) return true;
  error = "--start-at " + Quoted(value) + " is past the show's end (tick " + std::to_string(showLengthTicks) + ")";
  return false;
}

bool ParseSaveState(const std::string& value, PortOptions& o, std::string& error) {
  const size_t colon = value.find(':');
  long long tick = 0;
  if (colon == std::string::npos || !ParseInt(value.substr(0, colon), 0, maxTick, tick) ||
      colon + 1 >= value.size()) {
    error = "--save-state needs TICK:FILE with a show tick from 0 to 2147483647, not " + Quoted(value);
    return false;
  }
  const std::string path = value.substr(colon + 1);
  if (!CheckWritable(path, error, "state")) return false;
  o.saveStates.push_back({static_cast<int32_t>(tick), path, false});
  return true;
}

bool ParseLoadState(const std::string& value, PortOptions& o, std::string& error) {
  // A path already kept marks that a state was loaded; a second file would overwrite it.
  if (!o.loadStatePath.empty()) {
    error = "--load-state can be given once";
    return false;
  }
  // The file is read while parsing, so a bad one is refused before the show starts and
  // CheckCombinations can compare loadedTick with the other ticks.
  if (!LoadStateFile(value, o.loadedState, o.loadedTick, error)) return false;
  o.loadStatePath = value;
  return true;
}

bool ParseExport(const std::string& value, PortOptions& o, std::string& error) {
  if (!CheckExportDirectory(value, error)) return false;
  o.exportDirectory = value;
  return true;
}

// The order of the entries is the order of the usage text. apply gets an empty value for an option
// without an argument, and its false stops the parsing.
struct OptionEntry {
  const char* name;      // with its dashes
  const char* argument;  // what the value looks like; null for an option without one
  const char* help;      // one line of the usage text
  bool (*apply)(const std::string& value, PortOptions& options, std::string& error);
};

// The flag handlers return the assignment itself, which is true, so setting the flag also reports
// success. --benchmark and --fingerprint turn headless on as well, which the rules in
// CheckCombinations count on.
const OptionEntry optionTable[] = {
    {"--headless", nullptr, "no window and no audio; virtual time, as fast as possible",
     [](const std::string&, PortOptions& o, std::string&) { return o.headless = true; }},
    {"--benchmark", nullptr, "headless run reporting frames and CPU time per scene",
     [](const std::string&, PortOptions& o, std::string&) { return o.benchmark = o.headless = true; }},
    {"--fingerprint", nullptr, "headless run, then a hash line per scene and one of the show",
     [](const std::string&, PortOptions& o, std::string&) { return o.fingerprint = o.headless = true; }},
    {"--seed", "N", "seed the random generator with N instead of the time of day", ParseSeed},
    {"--fps", "N", "frame slots per second (default 50; 0 = no frame pacing)",
     [](const std::string& v, PortOptions& o, std::string& e) {
       // Lets CheckCombinations see that --fps was typed, even as --fps 50, which the value alone
       // could not tell from the default.
       o.fpsGiven = true;
       return Whole(v, 0, 1000, o.fps, e, "--fps", "a whole number");
     }},
    {"--stop-at", "TICK", "hold Esc from show tick TICK on",
     [](const std::string& v, PortOptions& o, std::string& e) { return Whole(v, 0, maxTick, o.stopAt, e, "--stop-at", "a show tick"); }},
    {"--start-at", "WHEN", "show nothing before WHEN (a tick, m:ss or 'scene N'), then go on from there",
     ParseStartAt},
    {"--screenshot", "TICK:FILE", "write the screen as a PNG when the show clock reaches TICK", ParseScreenshot},
    {"--save-state", "TICK:FILE", "write the whole machine's state when the show clock reaches TICK", ParseSaveState},
    {"--load-state", "FILE", "start the machine from a state file written by --save-state", ParseLoadState},
    {"--capture", "FILE", "render the show to a video file (.mp4, .mkv or .webm) with ffmpeg", ParseCapture},
    {"--capture-size", "WxH", "size of the captured video (default 1280x960)", ParseCaptureSize},
    {"--quality", "Q", "capture: small (smallest file), share (default) or best; .mkv is lossless", ParseQuality},
    {"--capture-jobs", "N", "capture: encoders side by side (default one per core, fewer for short parts)",
     [](const std::string& v, PortOptions& o, std::string& e) { return Whole(v, 1, 256, o.captureJobs, e, "--capture-jobs", "a whole number"); }},
    {"--fullscreen", nullptr, "start in fullscreen",
     [](const std::string&, PortOptions& o, std::string&) { return o.fullscreen = true; }},
    {"--scale", "N", "window of 640*N x 480*N pixels (default 1280x960; 400*N high if square)",
     [](const std::string& v, PortOptions& o, std::string& e) { return Whole(v, 1, 8, o.scale, e, "--scale", "a whole number"); }},
    {"--aspect", "A", "4:3 (default), square (square pixels, 16:10) or stretch", ParseAspect},
    {"--integer-scaling", nullptr, "window: whole multiples of the picture's rows only",
     [](const std::string&, PortOptions& o, std::string&) { return o.integerScaling = true; }},
    {"--export-assets", "DIR", "write the song (WAV, module), font, greetings, picture, models; exit", ParseExport},
    {"--list-scenes", nullptr, "the six scenes with the show tick and time at which each starts; exit",
     [](const std::string&, PortOptions& o, std::string&) { return o.listScenes = true; }},
    {"--help", nullptr, "this text (also -h); exit",
     [](const std::string&, PortOptions& o, std::string&) { return o.help = true; }},
    {"--version", nullptr, "the program's version; exit",
     [](const std::string&, PortOptions& o, std::string&) { return o.version = true; }},
};

// Names have to match whole, so abbreviations are unknown options. The result points into the
// static table, or is null.
const OptionEntry* FindOption(const std::string& name) {
  for (const OptionEntry& entry : optionTable)
    if (name == entry.name) return &entry;
  return nullptr;
}

// Rules between options, once all are read: each pair that cannot mean anything is refused,
// so that nothing asked for is silently ignored. The usage text states them.
bool CheckCombinations(const PortOptions& o, std::string& error) {
  if (o.help || o.version || o.listScenes) return true;  // these answer and exit, whatever else is given
  const bool capture = !o.capturePath.empty(), exporting = !o.exportDirectory.empty();
  // Benchmark and fingerprint runs have headless set too, so they are tested first and a message
  // names the option that was typed.
  const char* headless = o.benchmark ? "--benchmark" : o.fingerprint ? "--fingerprint" : "--headless";
  // A scale of 0 means none was given, since --scale takes 1 to 8.
  const char* window = o.fullscreen ? "--fullscreen" : o.scale != 0 ? "--scale"
                       : o.integerScaling ? "--integer-scaling" : nullptr;
  // The first option found that plays the show, or null. A negative stopAt or startAt means not
  // given, as parsed ticks begin at 0. --seed is not in the list, so it may stand beside
  // --export-assets.
  const char* run = capture ? "--capture" : !o.screenshots.empty() ? "--screenshot" : o.headless ? headless
                    : !o.saveStates.empty() ? "--save-state" : !o.loadStatePath.empty() ? "--load-state"
                    : o.stopAt >= 0 ? "--stop-at" : o.startAt >= 0 ? "--start-at" : o.fpsGiven ? "--fps" : nullptr;
  // One chain, so the first rule that matches gives the only message. The aspect is judged by its
  // value: --aspect 4:3 counts as not given.
  if (exporting && (run || window || o.aspect != PictureAspect::fourByThree))
    error = std::string("--export-assets writes files without playing the show: not with ") +
            (run ? run : window ? window : "--aspect");
  else if (window && (o.headless || capture))
    error = std::string(window) + " is for the window: not with " + (capture ? "--capture" : headless);
  else if (o.aspect != PictureAspect::fourByThree && o.headless && !capture)
    error = std::string("--aspect is for the window or a capture: not with ") + headless;
  else if (capture && o.benchmark) error = "--capture and --benchmark cannot be combined";
  else if (capture && o.fingerprint) error = "--capture and --fingerprint cannot be combined";
  else if (capture && o.fps == 0) error = "--capture needs frame slots: --fps from 1 to 1000";
  else if (!capture && o.captureSizeGiven) error = "--capture-size is for --capture: not without it";
  else if (o.startAt >= 0 && o.stopAt >= 0 && o.stopAt <= o.startAt) error = "--stop-at must come after --start-at";
  // The state's own tick is a valid start but not a valid stop: with a state at tick 500,
  // --start-at 500 passes and --stop-at 500 is refused.
  const int32_t loaded = o.loadedTick;
  if (error.empty() && loaded >= 0 && o.startAt >= 0 && o.startAt < loaded)
    error = "--start-at (tick " + std::to_string(o.startAt) + ") comes before the loaded state (tick " +
            std::to_string(loaded) + ")";
  else if (error.empty() && loaded >= 0 && o.stopAt >= 0 && o.stopAt <= loaded)
    error = "--stop-at must come after the loaded state (tick " + std::to_string(loaded) + ")";
  // This needs no test for loaded >= 0: requested ticks are 0 or more, so a negative loaded tick
  // refuses none. Testing error first keeps the earliest message.
  for (const ScreenshotRequest& shot : o.screenshots)
    if (error.empty() && shot.tick < loaded)
      error = "--screenshot at tick " + std::to_string(shot.tick) + " comes before the loaded state (tick " +
              std::to_string(loaded) + ")";
  for (const StateSaveRequest& save : o.saveStates)
    if (error.empty() && save.tick < loaded)
      error = "--save-state at tick " + std::to_string(save.tick) + " comes before the loaded state (tick " +
              std::to_string(loaded) + ")";
  // A negative startAt refuses nothing here in the same way, and a screenshot at the start tick
  // itself passes.
  for (const ScreenshotRequest& shot : o.screenshots)
    if (error.empty() && shot.tick < o.startAt)
      error = "--screenshot at tick " + std::to_string(shot.tick) + " comes before --start-at (tick " +
              std::to_string(o.startAt) + ")";
  return error.empty();
}

// One "--name[=value]" at argv[i] (its value maybe in the next argument, then i moves on).
bool ApplyOption(int argc, const char* const* argv, int& i, PortOptions& options, std::string& error) {
  const std::string arg = argv[i];
  const size_t eq = arg.find('=');
  // Without '=' eq is npos and substr takes the whole argument. Only the first '=' splits, so
  // "--capture=a=b.mp4" names the file "a=b.mp4".
  const std::string name = arg.substr(0, eq);
  const OptionEntry* entry = FindOption(name);
  if (!entry) {
    error = "unknown option " + Quoted(name) + " (try --help)";
    return false;
  }
  std::string value;
  if (eq != std::string::npos) {
    if (!entry->argument) {
      error = name + " takes no value, not " + Quoted(arg.substr(eq + 1));
      return false;
    }
    // "--seed=" gives an empty value, which ParseInt refuses; the next argument is not taken in
    // its place.
    value = arg.substr(eq + 1);
  } else if (entry->argument) {
    if (i + 1 >= argc) {
      error = name + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like, so "--seed -5" works. Moving the caller's
    // i keeps it from being read again as an argument of the show.
    value = argv[++i] ? argv[i] : "";
  }
  return entry->apply(value, options, error);
}
}  // namespace

std::string UsageText() {
  std::string text =
      "tavo: plays a 3\u00bd-minute real-time show of software 3D, plasma and a tracker song\n"
      "usage: tavo [options] [show argument]\n"
      "  show argument        -0 or 0: no sound; -1 .. -9 or 1 .. 9: DMA channel\n";
  for (const OptionEntry& entry : optionTable) {
    std::string left = entry.name;
    if (entry.argument) left += std::string(" ") + entry.argument;
    // Pads to 21 characters, but leaves at least two blanks: "--fps N" grows from 7 to 21, while
    // "--screenshot TICK:FILE" grows from 22 to 24 and pushes its help text right.
    left.resize(left.size() + 2 > 21 ? left.size() + 2 : 21, ' ');
    text += "  " + left + entry.help + "\n";
  }
  // Unlike the option lines, this part is written by hand, so a rule changed in CheckCombinations
  // has to be changed here too.
  return text +
         "A tick is 1/50 s of show time; the show is 10788 ticks (3:35).\n"
         "Not combined (refused): --export-assets with what plays the show (--capture, --screenshot,\n"
         "    --headless, --benchmark, --fingerprint, --stop-at, --fps) or shapes the picture; the\n"
         "    window's --fullscreen, --scale and --integer-scaling with --headless, --benchmark,\n"
         "    --fingerprint or --capture; --aspect with --headless, --benchmark or --fingerprint but\n"
         "    no --capture; --capture with --benchmark, --fingerprint or --fps 0; --capture-size\n"
         "    without --capture.\n"
         "With no display to open a window on, tavo says so and renders the show to a video file with\n"
         "    ffmpeg instead (refused with window options); --headless or --capture FILE choose yourself.\n"
         "Exit status: 0 done; 1 the run failed (a file not written, a screenshot tick never reached,\n"
         "    the encoder failed, output not written); 2 a bad command line or output path, found\n"
         "    before the show starts; 130 a capture stopped by Ctrl-C (the file holds what was shown);\n"
         "    200 the show's own run-time error.\n" +
         PlayerKeysText() +
         "capture: --capture FILE replaces FILE; --fps from 1 to 1000 works in every format.\n"
         "  Ctrl-C keeps what was rendered (status 130); a second Ctrl-C, SIGTERM, SIGHUP or\n"
         "  SIGQUIT give up with no file (status 130, 143, 129, 131)\n";
}

// Sorts the arguments into port options and the show's own. options is not reset first, so its
// defaults are the caller's, and a failure leaves it partly filled.
bool ParsePortOptions(int argc, const char* const* argv, PortOptions& options, std::string& error) {
  error.clear();
  // Element 0 is the program's name, as in argv, so the show's arguments start at 1.
  options.showArguments.assign(1, argc > 0 && argv[0] ? argv[0] : "tavo");
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    // After "--" everything goes to the show, even "-h" or another "--".
    if (optionsEnded || (arg.rfind("--", 0) != 0 && arg != "-h")) {
      options.showArguments.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h") {  // never a show argument: those are "-" or a digit first
      options.help = true;
    } else if (!ApplyOption(argc, argv, i, options, error)) {
      return false;
    }
  }
  // Checked after the loop, so the order of the options on the line does not matter to these
  // rules.
  return CheckCombinations(options, error);
}

// error is written only on failure, where the reason from CheckOutputPath follows straight after
// the word "file".
bool CheckWritable(const std::string& path, std::string& error, const char* what) {
  std::string reason;
  if (CheckOutputPath(path, reason)) return true;
  error = std::string("cannot write ") + what + " file " + reason;
  return false;
}
