// The browser host: a configuration of the session driver on the page's main thread. Its time
// source is virtual time stepped by the page (tavo_step): the show leaves at a frame's end once
// it is ahead of the page's clock, so the page computes the very frames and samples of a
// headless run of the same seed. The canvas and Web Audio sinks are served by the page through
// the exports below (a refresh reads the screen, the audio queue reads the card); the page's
// elements are not known here.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "host/command/command_line.h"
#include "host/command/key_table.h"
#include "host/session/headless_host.h"
#include "host/session/session.h"
#include "host/session/show_link.h"
#include "host/web/page_states.h"
#include "host/web/png_stored.h"
#include "pc/pc_host.h"
#include "platform/machine.h"
#include "platform/runtime.h"

// The page's side (web/loader.js): text for the text panel, the pause at the test's tick, the
// end, the screen of a jump made while held.
#define TAVO_PAGE_IMPORT(name) __attribute__((import_module("page"), import_name(name)))
extern "C" {
TAVO_PAGE_IMPORT("text") void PageText(const char* utf8, int length);
TAVO_PAGE_IMPORT("paused") void PagePaused();
TAVO_PAGE_IMPORT("ended") void PageEnded(int status);
TAVO_PAGE_IMPORT("still") void PageStill();
}

namespace {
double Ms(PcTime t) { return static_cast<double>(PcNanosFromTime(t)) / 1e6; }

// Virtual time stepped by the page: a step goes on while machine time is behind the page's
// clock, and returns to the browser at the first frame's end (or cue wait) ahead of it, or
// after yieldEveryMs of computing. Unpaced, it runs as fast as it goes.
class PageTime : public VirtualTime {
 public:
  explicit PageTime(bool unpaced) : VirtualTime(50), unpaced_(unpaced) {}
  void Attach(const PcHostObservers& observers) override {
    VirtualTime::Attach(observers);
    originMs_ = emscripten_get_now();
  }
  void AdvanceTo(PcTime t) override {
    Jumping();
    VirtualTime::AdvanceTo(t);
  }
  // While a jump runs, time is not paced.
  void Seek(std::function<bool()> reached) override { seekReached_ = std::move(reached); }
  bool Stepped() const override { return true; }
  bool LeaveNow() override {
    const double now = emscripten_get_now();
    const bool jumping = Jumping();
    if (paused || (held && !jumping)) return true;
    if (!jumping && !begun_) {  // the start-up's computing is no debt: the clock runs from here
      begun_ = true;
      originMs_ = now - Ms(Now());
      return true;
    }
    if (now - stepBeganMs_ > yieldEveryMs) return true;
    return !jumping && !unpaced_ && Behind(now) < 0;
  }
  // Whether a step would compute anything now.
  bool Due() {
    const bool jumping = Jumping();
    if (paused || (held && !jumping)) return false;
    return jumping || unpaced_ || Behind(emscripten_get_now()) >= 0;
  }
  void StepBegins() { stepBeganMs_ = emscripten_get_now(); }
  void StepEnded() { busyMs += emscripten_get_now() - stepBeganMs_; }
  // The viewer's pause: the machine stands still from now (the program has left) until released.
  void Hold(bool on) {
    if (on == held) return;
    held = on;
    const double now = emscripten_get_now();
    if (on) heldSinceMs_ = now;
    else originMs_ += now - heldSinceMs_, stillTick = -1;  // resumed from the very moment, not caught up
  }
  bool paused = false;  // the show waits for good (the test's tick was reached)
  bool held = false;    // the viewer's pause
  int32_t stillAt = -1; // a jump made while held: its show tick, drawn the moment it is reached
  // The tick the page shows while the machine stands at the end of that frame: the one such a
  // jump reached (while held), or the test's pause; -1 = none.
  int32_t stillTick = -1;
  double busyMs = 0;    // page time spent computing the show, in steps

 private:
  static constexpr double maxBehindMs = 100;  // a longer debt (hidden page, slow machine) is dropped
  static constexpr double yieldEveryMs = 25;  // the page's events and refreshes wait no longer

  // True while a jump runs; at its end the page's clock follows from there.
  bool Jumping() {
    if (!seekReached_) return false;
    if (!seekReached_()) return true;
    seekReached_ = nullptr;
    const double now = emscripten_get_now();
    originMs_ = now - Ms(Now());
    heldSinceMs_ = now;
    return false;
  }
  // Page time past the moment machine time is due; a debt beyond maxBehindMs is dropped.
  double Behind(double now) {
    const double due = originMs_ + Ms(Now());
    if (now > due + maxBehindMs) originMs_ += now - due - maxBehindMs;
    return now - (originMs_ + Ms(Now()));
  }

  bool unpaced_;             // true: no waiting for the page's clock
  bool begun_ = false;       // the first frame's end (or cue wait) outside a jump was reached
  std::function<bool()> seekReached_;  // while a jump runs: its end
  double originMs_ = 0;      // page time at which machine time 0 is due
  double heldSinceMs_ = 0;   // page time at which the machine began to stand still for the viewer
  double stepBeganMs_ = 0;   // page time at which the running step began
};

uint8_t stillPixels[screenBytes];  // the screen at PageTime::stillTick, indexed
uint8_t stillRgb[256][3];          // and its palette

// The canvas: the page takes the screen at each display refresh (tavo_screen). For the test,
// the screen of the moment the show clock reaches a tick, and then nothing more.
class CanvasSink : public VideoSink {
 public:
  CanvasSink(PageTime& time, int32_t pauseTick) : time_(time), pauseTick_(pauseTick) {}
  void AfterTick(Session&) override {
    if (time_.stillAt >= 0 && ShowClockRunning() && ShowClockNow() >= time_.stillAt) {
      time_.stillAt = -1;
      if (time_.held) {  // the page draws this very moment's screen and keeps it
        KeepStill();
        PageStill();
      }
    }
    if (pauseTick_ < 0 || time_.paused || !ShowClockRunning() || ShowClockNow() < pauseTick_) return;
    time_.paused = true;
    KeepStill();
    PagePaused();  // the page draws this very moment's screen
  }

 private:
  void KeepStill() {
    time_.stillTick = ShowClockNow();
    PcSnapshotIndexed(stillPixels, stillRgb);
  }

  PageTime& time_;
  int32_t pauseTick_;  // show tick of the test's pause; -1 = none
};

// Web Audio: the page queues the card's finished output (tavo_sound). Without Web Audio the
// card is taken off the bus, as where a window finds no audio device.
class WebAudioSink : public AudioSink {
 public:
  explicit WebAudioSink(bool present) : present_(present) {}
  void Started(Session&) override {
    if (!present_) PcPlaceSoundCard(0);
  }

 private:
  bool present_;
};

void Text(std::string_view utf8) { PageText(utf8.data(), static_cast<int>(utf8.size())); }

// The page's one run, from tavo_run until the show ends.
struct PageRun {
  PageRun(const PortOptions& options, int sound, int tick)
      : time(tick >= 0), canvas(time, tick), audio(sound != 0), session(options, Parts()) {}
  SessionParts Parts() {
    SessionParts parts{time, {&canvas}, &audio};
    parts.keepStates = true, parts.states = &pageStateStore;
    return parts;
  }
  PageTime time;
  CanvasSink canvas;
  WebAudioSink audio;
  Session session;
};

PortOptions options;             // the run's, as the page's query sets them
std::unique_ptr<PageRun> page;   // while the show runs
Session* running = nullptr;      // its session
PageTime* pageTime = nullptr;    // its time source
double busyMs = 0;               // the last run's computing time, once it has ended
char argumentText[16];           // the show's own argument from the page, empty for none
uint32_t screen[screenBytes];    // RGBA, as a canvas takes it
uint8_t soundSlots[1 << 14];     // one read of the card's output
std::vector<uint8_t> pngBytes;   // the last screenshot made (tavo_png)

// After a step: the end, once the program has ended.
void StepEnded() {
  pageTime->StepEnded();
  if (!running->Done()) return;
  const int status = running->End();
  busyMs = pageTime->busyMs;
  running = nullptr, pageTime = nullptr;
  page.reset();
  FlushOutput();
  PageEnded(status);
}
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE char* tavo_argument() { return argumentText; }

// Starts the show, which runs till its first frame ahead of the page's clock; tavo_step goes
// on, and the end comes through PageEnded. sound 0: the page has no Web Audio. seedGiven fixes
// the random seed. tick >= 0 runs unpaced to that show tick and pauses there; startAt >= 0
// shows the run from that show tick on.
EMSCRIPTEN_KEEPALIVE void tavo_run(int sound, int seedGiven, int seed, int tick, int startAt) {
  if (page) return;
  // What the page's query can set; the rest of the options stay as a bare command line's.
  options = PortOptions{};
  options.seedGiven = seedGiven != 0, options.seed = seed;
  options.startAt = startAt;
  options.showArguments = {"tavo"};
  if (argumentText[0]) options.showArguments.push_back(argumentText);
  HandOptionsToShow(options);
  consoleSink = Text;
  page = std::make_unique<PageRun>(options, sound, tick);
  running = &page->session, pageTime = &page->time;
  pageTime->StepBegins();
  running->Begin();
  StepEnded();
}

// The show on from where it left, if its time has come (the page's refreshes call it).
EMSCRIPTEN_KEEPALIVE void tavo_step() {
  if (!running || !pageTime->Due()) return;
  pageTime->StepBegins();
  running->Step();
  StepEnded();
}

// The screen as seen (video memory through the DAC) in RGBA, or null in text mode.
EMSCRIPTEN_KEEPALIVE uint32_t* tavo_screen() {
  if (!PcGraphicsMode()) return nullptr;
  static uint8_t pixels[screenBytes];
  uint8_t rgb[256][3];
  PcSnapshotIndexed(pixels, rgb);
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i) colour[i] = 0xFF000000u | uint32_t{rgb[i][2]} << 16 | uint32_t{rgb[i][1]} << 8 | rgb[i][0];
  for (int i = 0; i < screenBytes; ++i) screen[i] = colour[pixels[i]];
  return screen;
}

// Output slots of the card finished so far (a count since power-on).
EMSCRIPTEN_KEEPALIVE double tavo_sound_finished() { return static_cast<double>(SoundCardOutput(0, nullptr, 0)); }

// count (at most 16384) unsigned 8-bit slots from slot first on.
EMSCRIPTEN_KEEPALIVE uint8_t* tavo_sound(double first, int count) {
  if (count > static_cast<int>(sizeof soundSlots)) count = sizeof soundSlots;
  SoundCardOutput(static_cast<uint64_t>(first), soundSlots, static_cast<uint32_t>(count));
  return soundSlots;
}

// Page time the run has spent computing (not waiting in the browser), for the benchmark.
EMSCRIPTEN_KEEPALIVE double tavo_busy_ms() { return pageTime ? pageTime->busyMs : busyMs; }

// The running scene (0 in start-up) and the show clock (-1 before it runs), for the tests.
EMSCRIPTEN_KEEPALIVE int tavo_phase() { return ShowSceneNow(); }
EMSCRIPTEN_KEEPALIVE int tavo_clock() {
  if (pageTime && pageTime->stillTick >= 0) return pageTime->stillTick;
  return ShowClockRunning() ? ShowClockNow() : -1;
}

// The viewer's pause (1) and resume (0): the machine stands still between two steps.
EMSCRIPTEN_KEEPALIVE void tavo_hold(int on) {
  if (pageTime) pageTime->Hold(on != 0);
}

// The screen as an indexed PNG, the screenshot's image; its size through tavo_png_size. Null in
// text mode.
EMSCRIPTEN_KEEPALIVE const uint8_t* tavo_png() {
  if (pageTime && pageTime->stillTick >= 0) {
    pngBytes = StoredPng(640, 400, stillPixels, stillRgb);
    return pngBytes.data();
  }
  if (!PcGraphicsMode()) return nullptr;
  static uint8_t pixels[screenBytes];
  uint8_t rgb[256][3];
  PcSnapshotIndexed(pixels, rgb);
  pngBytes = StoredPng(640, 400, pixels, rgb);
  return pngBytes.data();
}
EMSCRIPTEN_KEEPALIVE int tavo_png_size() { return static_cast<int>(pngBytes.size()); }

// Esc from the page: held from now on, as when a window is closed, so that even the briefest
// press ends the show through its own shutdown.
EMSCRIPTEN_KEEPALIVE void tavo_end() {
  if (running) running->RequestEnd();
}

// A key by its make code; one that types puts a character in the buffer. Given as the window
// gives its keys: once the show has read the one before.
EMSCRIPTEN_KEEPALIVE void tavo_key(int code, int down, int types) {
  if (!running) return;
  running->QueueKey(static_cast<uint8_t>(down ? code : code | 0x80), down && types != 0);
}

// A jump to show tick `tick` (the timeline), from the nearest kept state before it or on from
// here. Made while held, the page is shown that very tick's screen.
EMSCRIPTEN_KEEPALIVE void tavo_seek(int tick) {
  if (!running || running->Seeking()) return;
  if (tick < 0) tick = 0;
  if (tick >= showLengthTicks) tick = showLengthTicks - 1;
  running->JumpTo(tick);
  if (!running->Seeking()) return;
  pageTime->stillTick = -1;
  if (pageTime->held) pageTime->stillAt = tick;
}

// The table's jumps as the window makes them: scenes (before the title "next" is the second),
// seconds, the start, frames while held.
EMSCRIPTEN_KEEPALIVE void tavo_jump(int action, int arg) {
  if (!running || running->Seeking()) return;
  const int32_t now = tavo_clock() < 0 ? 0 : tavo_clock();
  const int scene = (running->ScenePlaying() < 1 ? 1 : running->ScenePlaying());
  switch (static_cast<PlayerAction>(action)) {
    case PlayerAction::nextScene:
    case PlayerAction::previousScene: {
      const int to = scene + (static_cast<PlayerAction>(action) == PlayerAction::nextScene ? 1 : -1);
      if (to >= 1 && to <= ShowSceneCount()) tavo_seek(ShowSceneCue(to));
      return;
    }
    case PlayerAction::seekSeconds: return tavo_seek(now + 50 * arg);
    case PlayerAction::seekStart: return tavo_seek(0);
    case PlayerAction::seekScene: return tavo_seek(ShowSceneCue(arg));
    case PlayerAction::stepFrames:
      if (pageTime->held) tavo_seek(now + arg);  // one frame a tick at the default pace
      return;
    default: return;
  }
}

// The tables' text for the page, built into one fixed buffer: the page's only string
// building, so no string library comes with it. Cut short rather than overrun.
class TableText {
 public:
  const char* Done() { return *at_ = 0, text_; }
  TableText& operator<<(const char* s) {
    while (*s && at_ < text_ + sizeof text_ - 1) *at_++ = *s++;
    return *this;
  }
  TableText& operator<<(int v) {
    char digits[12], *d = digits + sizeof digits;
    *--d = 0;
    const bool negative = v < 0;
    unsigned u = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do *--d = static_cast<char>('0' + u % 10), u /= 10; while (u);
    if (negative) *--d = '-';
    return *this << d;
  }

 private:
  static char text_[2048];
  char* at_ = text_;
};
char TableText::text_[2048];

// The player's key table as text, a line a binding: action number, arg, key name (SDL's),
// then the row's label where the row begins. The page maps the names to its own.
EMSCRIPTEN_KEEPALIVE const char* tavo_keys() {
  TableText text;
  for (int r = 0; r < playerKeyRowCount; ++r)
    for (int b = 0; b < 6 && playerKeyRows[r].bindings[b].name; ++b) {
      const PlayerKeyBinding& k = playerKeyRows[r].bindings[b];
      text << static_cast<int>(k.action) << "\t" << k.arg << "\t" << k.name << "\t"
           << (b == 0 ? playerKeyRows[r].label : "") << "\n";
    }
  return text.Done();
}

// The scenes for the timeline, a line each: first show tick, name.
EMSCRIPTEN_KEEPALIVE const char* tavo_scenes() {
  TableText text;
  for (int s = 1; s <= ShowSceneCount(); ++s) text << ShowSceneCue(s) << "\t" << ShowSceneName(s) << "\n";
  return text.Done();
}

// The seed the run took (the time of day's unless fixed), for a link to this moment.
EMSCRIPTEN_KEEPALIVE int tavo_seed() { return randomizeTaken; }
EMSCRIPTEN_KEEPALIVE int tavo_seeking() { return running ? running->SeekTarget() : -1; }
// The kept states' bytes and the base they are held against, for the tests.
EMSCRIPTEN_KEEPALIVE double tavo_kept_bytes() {
  return running ? static_cast<double>(running->KeptBytes() + PageStateBaseBytes()) : 0;
}
}
