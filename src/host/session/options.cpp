// The port's own command line: options that begin with "--", each one entry of the table
// below (name, argument, help, handler), and the table of combinations refused. Everything
// else, in order, is the show's command line. Every error is one line, reported before the
// show starts; output paths are checked as they are read, without opening them. How the tables
// read as text lives in command/usage_text.cpp.
#include "host/session/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/files/file_paths.h"
#include "host/files/message_text.h"
#include "host/files/output_file.h"
#include "host/session/show_link.h"
#include "host/session/state_file.h"

namespace {
// Succeeds when the whole text is one decimal number within low and high, both included; on
// failure value keeps what it had. "007" gives 7, while "12x" fails because parsing stops before
// the end of the text.
bool ParseInt(const std::string& text, long long low, long long high, long long& value) {
  // Twenty characters are enough for the longest 64-bit number, -9223372036854775808.
  if (text.empty() || text.size() > 20) return false;
  // strtoll reports overflow through errno and leaves it alone on success, so an old error has to
  // be cleared first.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < low || v > high) return false;
  // strtoll itself would accept a leading space, tab or plus sign, so these are turned away by
  // hand.
  if (text[0] == ' ' || text[0] == '+' || text[0] == '\t') return false;
  value = v;
  return true;
}

// Ticks are held in int32_t, so with this as the upper bound the later casts from long long lose
// nothing.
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
  // The cast is exact as long as the caller's low and high both fit T; the range check above is
  // the one guard.
  field = static_cast<T>(n);
  return true;
}

// Success is read from error, so error must be empty on entry. ParsePortOptions clears it once and
// stops at the first option that fails. ParseQuality relies on the same rule.
bool ParseAspect(const std::string& value, PortOptions& o, std::string& error) {
  if (value == "4:3") o.aspect = PictureAspect::fourByThree;
  else if (value == "square") o.aspect = PictureAspect::square;
  else if (value == "stretch") o.aspect = PictureAspect::stretch;
  else error = "--aspect needs 4:3, square or stretch, not " + Quoted(value);
  return error.empty();
}

bool ParseCapture(const std::string& value, PortOptions& o, std::string& error) {
  // The format is looked up just to validate the ending and is then dropped; what is kept is the
  // path.
  CaptureFormat format{};
  if (value.empty() || !CaptureFormatOf(value, format)) {
    error = "--capture needs a file name ending in .mp4, .mkv or .webm, not " + Quoted(value);
    return false;
  }
  if (!CheckWritable(value, error, "capture")) return false;
  o.capturePath = value;
  return true;
}

// Splits at the first 'x': "1280x960" gives 1280 and 960, while "1280x960x2" fails because "960x2"
// is not a number. Odd sizes are refused, since 4:2:0 video stores one chroma sample for a 2x2
// block of pixels.
bool ParseCaptureSize(const std::string& value, PortOptions& o, std::string& error) {
  const size_t x = value.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseInt(value.substr(0, x), 16, 7680, w) ||
      !ParseInt(value.substr(x + 1), 16, 4320, h) || w % 2 != 0 || h % 2 != 0) {
    error = "--capture-size needs WIDTHxHEIGHT, even numbers from 16x16 to 7680x4320, not " + Quoted(value);
    return false;
  }
  o.captureWidth = static_cast<int>(w), o.captureHeight = static_cast<int>(h);
  o.captureSizeGiven = true;
  return true;
}

bool ParseQuality(const std::string& value, PortOptions& o, std::string& error) {
  if (!CaptureQualityOf(value, o.quality)) error = "--quality needs small, share or best, not " + Quoted(value);
  return error.empty();
}

bool ParseSeed(const std::string& value, PortOptions& o, std::string& error) {
  // Set before the value is checked, which does no harm: a bad value ends the whole parse with an
  // error.
  o.seedGiven = true;
  return Whole(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), o.seed,
               error, "--seed", "a whole number");
}

// TICK:FILE for the option named; the path as given (checked by the caller).
bool ParseTickAndPath(const std::string& value, const char* option, int32_t& tick, std::string& path,
                      std::string& error) {
  // The first colon separates the two, so the path may hold colons of its own: "500:a:b.png" gives
  // tick 500 and path "a:b.png". An empty path after the colon is refused.
  const size_t colon = value.find(':');
  long long n = 0;
  if (colon == std::string::npos || !ParseInt(value.substr(0, colon), 0, maxTick, n) || colon + 1 >= value.size()) {
    error = std::string(option) + " needs TICK:FILE with a show tick from 0 to 2147483647, not " + Quoted(value);
    return false;
  }
  tick = static_cast<int32_t>(n);
  path = value.substr(colon + 1);
  return true;
}

bool ParseScreenshot(const std::string& value, PortOptions& o, std::string& error) {
  int32_t tick = 0;
  std::string path;
  if (!ParseTickAndPath(value, "--screenshot", tick, path, error) || !CheckWritable(path, error)) return false;
  // Appended rather than assigned, so repeating the option adds requests in command-line order.
  // --save-state works the same way.
  o.screenshots.push_back({tick, path, false});
  return true;
}

// A show tick, m:ss (50 ticks a second) or "scene N".
bool ParseStartAt(const std::string& value, PortOptions& o, std::string& error) {
  long long n = 0, minutes = 0, seconds = 0;
  const size_t colon = value.find(':');
  const int scenes = ShowSceneCount();
  // The three forms are tried from the most specific to the plainest. A text that fails one falls
  // through to the next, so "scene 99" ends at the common error below, which names the valid
  // range.
  if (value.rfind("scene ", 0) == 0 && ParseInt(value.substr(6), 1, scenes, n)) {
    o.startAt = ShowSceneCue(static_cast<int>(n));
  } else if (colon != std::string::npos && value.size() == colon + 3 &&
             ParseInt(value.substr(0, colon), 0, 99, minutes) && ParseInt(value.substr(colon + 1), 0, 59, seconds)) {
    // Exactly two characters must follow the colon, so "1:05" is accepted and "1:5" is not. "1:05"
    // becomes (1 * 60 + 5) * 50 = 3250 ticks. The largest input, 99:59, gives 299950 and fits
    // int32_t.
    o.startAt = static_cast<int32_t>((minutes * 60 + seconds) * 50);
  } else if (ParseInt(value, 0, maxTick, n)) {
    o.startAt = static_cast<int32_t>(n);
  } else {
    error = "--start-at needs a show tick, m:ss or 'scene N' (N from 1 to " + std::to_string(scenes) + "), not " +
            Quoted(value);
    return false;
  }
  // Applies to all three forms. The end tick itself is refused here, as nothing would be left to
  // show, whereas --stop-at accepts it.
  if (o.startAt < showLengthTicks) return true;
  error = "--start-at " + Quoted(value) + " is past the show's end (tick " + std::to_string(showLengthTicks) + ")";
  return false;
}

bool ParseSaveState(const std::string& value, PortOptions& o, std::string& error) {
  int32_t tick = 0;
  std::string path;
  if (!ParseTickAndPath(value, "--save-state", tick, path, error) || !CheckWritable(path, error, "state"))
    return false;
  o.saveStates.push_back({tick, path, false});
  return true;
}

bool ParseLoadState(const std::string& value, PortOptions& o, std::string& error) {
  // A non-empty path marks the option as already given, so it is stored after the load has
  // succeeded.
  if (!o.loadStatePath.empty()) {
    error = "--load-state can be given once";
    return false;
  }
  // The state is read during parsing, not at start-up of the show: CheckCombinations needs
  // loadedTick to compare it with the other ticks asked for.
  if (!LoadStateFile(value, o.loadedState, o.loadedTick, error)) return false;
  o.loadStatePath = value;
  return true;
}

bool ParseExport(const std::string& value, PortOptions& o, std::string& error) {
  // The check creates nothing; a directory that does not exist yet passes if it could be made.
  if (!CheckExportDirectory(value, error)) return false;
  o.exportDirectory = value;
  return true;
}

// One row per option. The handler returns true on success, or false with error filled in. For an
// option without an argument, value arrives empty. The handlers are plain function pointers, so a
// lambda used here cannot capture anything.
struct OptionEntry {
  const char* name;      // with its dashes
  const char* argument;  // what the value looks like; null for an option without one
  const char* help;      // one sentence, read in the usage text and the man page alike
  bool (*apply)(const std::string& value, PortOptions& options, std::string& error);
};

bool ParseStopAt(const std::string& value, PortOptions& o, std::string& error) {
  // The tick is stored before it is compared with the show's length. With the end at 10788, a
  // value of 10788 passes and 10789 is refused.
  if (!Whole(value, 0, maxTick, o.stopAt, error, "--stop-at", "a show tick")) return false;
  // Refused like --start-at: a stop the show never reaches is a mistaken unit, not a bound.
  if (o.stopAt <= showLengthTicks) return true;
  error = "--stop-at " + Quoted(value) + " is past the show's end (tick " + std::to_string(showLengthTicks) +
          "), where it stops by itself";
  return false;
}

// The flag handlers return the value of their assignment, which is true, and so report success in
// the same expression. Adding an option means adding a row: the parser and OptionHelps both read
// this table, and OptionHelps keeps its order.
const OptionEntry optionTable[] = {
    {"--headless", nullptr, "Run with no window and no audio device, on virtual time, as fast as the CPU allows.",
     [](const std::string&, PortOptions& o, std::string&) { return o.headless = true; }},
    {"--benchmark", nullptr, "Run headless and report frames and CPU time per frame for each scene on stderr.",
     [](const std::string&, PortOptions& o, std::string&) { return o.benchmark = o.headless = true; }},
    {"--fingerprint", nullptr,
     "Run headless, then print a hash of the frames and sound of each scene and of the whole show.",
     [](const std::string&, PortOptions& o, std::string&) { return o.fingerprint = o.headless = true; }},
    {"--seed", "N", "Seed the random generator with N instead of the time of day.", ParseSeed},
    {"--fps", "N", "Frame slots per second (default 50); 0 presents every frame without waiting.",
     [](const std::string& v, PortOptions& o, std::string& e) {
       // Records that a rate was asked for, so that an explicit --fps 50 can be told from the
       // default of 50.
       o.fpsGiven = true;
       return Whole(v, 0, 1000, o.fps, e, "--fps", "a whole number");
     }},
    {"--stop-at", "TICK", "Hold Esc from show tick TICK on (at most the show's end, 10788).", ParseStopAt},
    {"--start-at", "WHEN",
     "Show nothing before WHEN (a show tick, m:ss or 'scene N'), then go on from there as asked.", ParseStartAt},
    {"--screenshot", "TICK:FILE", "Write the screen as an indexed PNG when the show clock reaches TICK; repeatable.",
     ParseScreenshot},
    {"--save-state", "TICK:FILE", "Write the whole machine's state when the show clock reaches TICK; repeatable.",
     ParseSaveState},
    {"--load-state", "FILE", "Start the machine from a state file written by --save-state.", ParseLoadState},
    {"--capture", "FILE", "Render the show to a video file (.mp4, .mkv or .webm) with ffmpeg.", ParseCapture},
    {"--capture-size", "WxH", "Size of the captured video in even numbers (default 1280x960).", ParseCaptureSize},
    {"--quality", "Q", "Capture as small, share (default) or best; a .mkv is lossless at every level.", ParseQuality},
    {"--capture-jobs", "N",
     "Encode N stretches of the capture side by side (default one per usable core, fewer for a short part).",
     [](const std::string& v, PortOptions& o, std::string& e) { return Whole(v, 1, 256, o.captureJobs, e, "--capture-jobs", "a whole number"); }},
    {"--fullscreen", nullptr, "Start the window in fullscreen.",
     [](const std::string&, PortOptions& o, std::string&) { return o.fullscreen = true; }},
    {"--scale", "N", "Open a window of 640N x 480N pixels (default 1280x960; 400N high with --aspect square).",
     [](const std::string& v, PortOptions& o, std::string& e) { return Whole(v, 1, 8, o.scale, e, "--scale", "a whole number"); }},
    {"--aspect", "A", "Shape the window and capture as 4:3 (default), square (square pixels, 16:10) or stretch.",
     ParseAspect},
    {"--integer-scaling", nullptr, "Enlarge the window's picture by whole multiples of its rows only.",
     [](const std::string&, PortOptions& o, std::string&) { return o.integerScaling = true; }},
    {"--export-assets", "DIR",
     "Write the song (WAV and module), font, greetings, picture and models into DIR, then exit.", ParseExport},
    {"--list-scenes", nullptr, "List the six scenes with the show tick and time at which each starts, then exit.",
     [](const std::string&, PortOptions& o, std::string&) { return o.listScenes = true; }},
    {"--help", nullptr, "Print the usage text (also -h), then exit.",
     [](const std::string&, PortOptions& o, std::string&) { return o.help = true; }},
    {"--version", nullptr, "Print the program's version, then exit.",
     [](const std::string&, PortOptions& o, std::string&) { return o.version = true; }},
};

// Names must match in full, including case and dashes; an abbreviation such as "--head" is
// unknown. Returns null when there is no match.
const OptionEntry* FindOption(const std::string& name) {
  for (const OptionEntry& entry : optionTable)
    if (name == entry.name) return &entry;
  return nullptr;
}

// The pairs that cannot mean anything, refused so that nothing asked for is silently ignored.
// The refusal, the usage text, the man page and the README's table all come from these rows.
// Plain constant arrays: a host that parses no command line links none of it.
constexpr const char* exportSubject[] = {"--export-assets"};
// Entries in these arrays are compared as text with the names typed, so they must be spelled
// exactly as in optionTable. A misspelt one would silently never match in a "with" rule, and would
// always refuse in a "without" rule.
constexpr const char* exportOthers[] = {"--capture", "--screenshot", "--save-state", "--load-state", "--headless",
                                        "--benchmark", "--fingerprint", "--stop-at", "--start-at", "--fps",
                                        "--fullscreen", "--scale", "--integer-scaling", "--aspect"};
constexpr const char* windowSubjects[] = {"--fullscreen", "--scale", "--integer-scaling"};
// --benchmark and --fingerprint are listed beside --headless although they switch it on: the check
// looks at the names typed, not at the flags they set.
constexpr const char* windowOthers[] = {"--headless", "--benchmark", "--fingerprint", "--capture"};
constexpr const char* aspectSubject[] = {"--aspect"};
constexpr const char* aspectOthers[] = {"--headless", "--benchmark", "--fingerprint"};
constexpr const char* captureSubject[] = {"--capture"};
constexpr const char* captureOthers[] = {"--benchmark", "--fingerprint"};
// Not an option name but a marker that CheckCombinations adds to the names when the frame rate is
// zero.
constexpr const char* noSlots[] = {"--fps 0"};
constexpr const char* captureSizeSubject[] = {"--capture-size"};
// Rows are tried in order and the first match gives the message. With --fullscreen, --capture and
// --benchmark together, the window row answers first: "--fullscreen is for the window: not with
// --benchmark". The last field names an option that lifts the rule, so --aspect with --headless
// passes once --capture is there too.
constexpr RefusedCombination refusedCombinations[] = {
    {exportSubject, "writes files without playing the show", CombinationKind::with, exportOthers, nullptr},
    {windowSubjects, "is for the window", CombinationKind::with, windowOthers, nullptr},
    {aspectSubject, "is for the window or a capture", CombinationKind::with, aspectOthers, "--capture"},
    {captureSubject, "is a run of its own", CombinationKind::with, captureOthers, nullptr},
    {captureSubject, "needs frame slots", CombinationKind::with, noSlots, nullptr},
    {captureSizeSubject, "sizes a capture's video", CombinationKind::without, captureSubject, nullptr},
};

// What the command line asked for, by the names the table uses.
using Asked = std::vector<std::string>;
bool Has(const Asked& asked, const char* name) { return std::find(asked.begin(), asked.end(), name) != asked.end(); }

// Runs after all arguments are read, so the order of options on the command line does not matter.
// The names come by value because a marker may be added to them. error must be empty on entry, and
// the first problem found is the one reported.
bool CheckCombinations(const PortOptions& o, Asked asked, std::string& error) {
  if (o.help || o.version || o.listScenes) return true;  // these answer and exit, whatever else is given
  // Looks at the final rate, not the typed text: "--fps 0 --fps 50" ends at 50 and does not count
  // as zero.
  if (Has(asked, "--fps") && o.fps == 0) asked.push_back("--fps 0");
  for (const RefusedCombination& rule : refusedCombinations)
    for (const char* subject : rule.options) {
      if (!Has(asked, subject) || (rule.unless && Has(asked, rule.unless))) continue;
      for (const char* other : rule.others) {
        // One test serves both kinds: a "with" rule moves on when the other option is absent, a
        // "without" rule when it is present. What remains is a refusal.
        if (Has(asked, other) != (rule.kind == CombinationKind::with)) continue;
        error = std::string(subject) + " " + rule.reason + ": not " +
                (rule.kind == CombinationKind::with ? "with " : "without ") + other;
        return false;
      }
    }
  // A negative tick counts as not set and skips the comparison. Equal ticks are refused too, as
  // the run would stop where it begins.
  if (o.startAt >= 0 && o.stopAt >= 0 && o.stopAt <= o.startAt) error = "--stop-at must come after --start-at";
  const int32_t loaded = o.loadedTick;
  // Starting exactly at the loaded tick is allowed, stopping there is not. With a state from tick
  // 3000, --start-at 3000 passes, --stop-at 3000 fails and --stop-at 3001 passes.
  if (error.empty() && loaded >= 0 && o.startAt >= 0 && o.startAt < loaded)
    error = "--start-at (tick " + std::to_string(o.startAt) + ") comes before the loaded state (tick " +
            std::to_string(loaded) + ")";
  else if (error.empty() && loaded >= 0 && o.stopAt >= 0 && o.stopAt <= loaded)
    error = "--stop-at must come after the loaded state (tick " + std::to_string(loaded) + ")";
  // Requested ticks are never below 0, so a negative loaded tick lets them all through and needs
  // no test of its own. The same holds for startAt in the last loop.
  for (const ScreenshotRequest& shot : o.screenshots)
    if (error.empty() && shot.tick < loaded)
      error = "--screenshot at tick " + std::to_string(shot.tick) + " comes before the loaded state (tick " +
              std::to_string(loaded) + ")";
  for (const StateSaveRequest& save : o.saveStates)
    if (error.empty() && save.tick < loaded)
      error = "--save-state at tick " + std::to_string(save.tick) + " comes before the loaded state (tick " +
              std::to_string(loaded) + ")";
  // Screenshots alone are held to --start-at; a state may be saved at a tick before it, as long as
  // that is not before the loaded state.
  for (const ScreenshotRequest& shot : o.screenshots)
    if (error.empty() && shot.tick < o.startAt)
      error = "--screenshot at tick " + std::to_string(shot.tick) + " comes before --start-at (tick " +
              std::to_string(o.startAt) + ")";
  return error.empty();
}

// One "--name[=value]" at argv[i] (its value maybe in the next argument, then i moves on).
bool ApplyOption(int argc, const char* const* argv, int& i, PortOptions& options, std::string& error) {
  const std::string arg = argv[i];
  // The first '=' ends the name, so a value may contain more of them: "--capture=a=b.mkv" names
  // the file "a=b.mkv". Without one, substr takes the whole argument as the name.
  const size_t eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  const OptionEntry* entry = FindOption(name);
  if (!entry) {
    error = "unknown option " + Quoted(name) + " (try --help)";
    return false;
  }
  std::string value;
  if (eq != std::string::npos) {
    // Even an empty value is refused here, so "--help=" is an error.
    if (!entry->argument) {
      error = name + " takes no value, not " + Quoted(arg.substr(eq + 1));
      return false;
    }
    // May be empty, as in "--fps="; the handler then rejects it with its own message rather than
    // "needs a value".
    value = arg.substr(eq + 1);
  } else if (entry->argument) {
    if (i + 1 >= argc) {
      error = name + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like, which lets "--seed -5" work. It also
    // means "--capture --fullscreen" treats "--fullscreen" as the file name, which then fails for
    // its ending. Moving i here keeps the caller's loop from reading the value again as an option.
    value = argv[++i] ? argv[i] : "";
  }
  return entry->apply(value, options, error);
}
}  // namespace

std::vector<OptionHelp> OptionHelps() {
  std::vector<OptionHelp> helps;
  for (const OptionEntry& entry : optionTable) helps.push_back({entry.name, entry.argument, entry.help});
  return helps;
}

// The view refers to a constant array with static storage, so it stays valid for the whole run.
std::span<const RefusedCombination> RefusedCombinations() { return refusedCombinations; }

// The show reads one first argument, "-N" or "N" with N one digit; anything else given to it
// is most likely meant for tavo, so the port says where it went.
std::string StrayArgumentNote(const PortOptions& options) {
  std::vector<std::string> stray;
  // Starts at 1 because entry 0 is the program's name.
  for (size_t k = 1; k < options.showArguments.size(); ++k) {
    const std::string& a = options.showArguments[k];
    // The size is tested before back() is called, so an empty argument is never indexed and counts
    // as stray. "-7" is the show's own in first place but stray in second.
    const bool own = k == 1 && (a.size() == 1 || (a.size() == 2 && a[0] == '-')) && a.back() >= '0' && a.back() <= '9';
    if (!own) stray.push_back(Quoted(a));
  }
  if (stray.empty()) return "";
  std::string list = stray[0];
  // At most three are named. Three strays read "a, b and c"; five read "a, b, c and 2 more",
  // because " and " inside the loop is kept for the very last stray.
  const size_t named = std::min<size_t>(stray.size(), 3);
  for (size_t k = 1; k < named; ++k) list += (k + 1 == stray.size() ? " and " : ", ") + stray[k];
  if (stray.size() > named) list += " and " + std::to_string(stray.size() - named) + " more";
  return "passed " + list + " on to the show, which reads only a first argument -0 to -9 or 0 to 9 " +
         "(tavo's own options begin with --; see --help)";
}

// On failure options may be partly filled in, so it is of use only when the result is true. A bad
// option is reported even when --help is also given, since the loop stops at it before the
// combinations are looked at.
bool ParsePortOptions(int argc, const char* const* argv, PortOptions& options, std::string& error) {
  error.clear();
  // The show's command line needs a program name in front, so one is supplied if argv has none.
  options.showArguments.assign(1, argc > 0 && argv[0] ? argv[0] : "tavo");
  bool optionsEnded = false;
  Asked asked;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    // Anything with a single dash other than -h goes to the show, and so does everything after a
    // bare "--", even if it looks like an option.
    if (optionsEnded || (arg.rfind("--", 0) != 0 && arg != "-h")) {
      options.showArguments.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h") {  // never a show argument: those are "-" or a digit first
      options.help = true;
    } else if (!ApplyOption(argc, argv, i, options, error)) {
      return false;
    } else {
      // Records the name without its value, so "--fps=0" and "--fps 0" both appear as "--fps". arg
      // was copied before ApplyOption could move i, so it still holds the option and not its
      // value.
      asked.push_back(arg.substr(0, arg.find('=')));
    }
  }
  return CheckCombinations(options, asked, error);
}

bool CheckWritable(const std::string& path, std::string& error, const char* what) {
  std::string reason;
  if (CheckOutputPath(path, reason)) return true;
  error = std::string("cannot write ") + what + " file " + reason;
  return false;
}

// The error number comes in as an argument, so building the text cannot disturb it by changing
// errno.
static std::string ExportProblem(const std::string& dir, int error) {
  return "cannot export into " + Quoted(dir) + ": " + std::strerror(error);
}

// Looked at before anything runs, like the files' paths.
bool CheckExportDirectory(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "--export-assets needs a directory";
    return false;
  }
  // Climbs from the directory to its nearest existing ancestor and judges that one. For "out/a/b"
  // with just "out" present, two lookups fail with ENOENT and the checks below then apply to
  // "out".
  for (std::string at = dir;; at = ParentOf(at)) {
    struct stat st {};
    if (stat(at.c_str(), &st) != 0) {
      // ENOENT is the one failure that means "try the parent"; others, such as a denied search,
      // are final. A path that is its own parent ends the climb, which would otherwise never stop.
      if (errno != ENOENT || ParentOf(at) == at) {
        error = ExportProblem(dir, errno);
        return false;
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      // The wording differs because the path typed may be fine in itself while something above it
      // is a plain file.
      error = at == dir ? "cannot export into " + Quoted(dir) + ": it exists and is not a directory"
                        : ExportProblem(dir, ENOTDIR);
      return false;
    }
    // Creating an entry in a directory takes both write and search permission on it.
    if (access(at.c_str(), W_OK | X_OK) != 0) {
      error = ExportProblem(dir, errno);
      return false;
    }
    if (OnKernelFileSystem(at)) {
      error = "cannot export into " + Quoted(dir) + ": it lies on a kernel file system, which holds no files";
      return false;
    }
    return true;
  }
}

namespace {
// Indexed by the value of CaptureQuality, in both directions, so the order must follow the enum. A
// new level needs a name here and a higher bound in CaptureQualityOf.
const char* const qualityNames[] = {"small", "share", "best"};
}

bool CaptureQualityOf(const std::string& name, CaptureQuality& quality) {
  for (int i = 0; i < 3; ++i)
    if (name == qualityNames[i]) return quality = static_cast<CaptureQuality>(i), true;
  return false;
}

// There is no range check: the value must be one of the levels named above.
const char* CaptureQualityName(CaptureQuality quality) { return qualityNames[static_cast<int>(quality)]; }

// Judges by the name alone and does not touch the file; format is left as it was when the ending
// is not known.
bool CaptureFormatOf(const std::string& path, CaptureFormat& format) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "v1.2/clip" has no ending and
  // is refused.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  // Lowers A to Z by hand, independent of the locale, so "clip.MP4" counts as mp4.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "mp4") format = CaptureFormat::mp4;
  else if (ext == "mkv") format = CaptureFormat::mkv;
  else if (ext == "webm") format = CaptureFormat::webm;
  else return false;
  return true;
}
