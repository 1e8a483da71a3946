// The browser host: the show on the page's main thread, its waits yielding to the browser
// through asyncify. Machine time is the headless host's virtual time paced to the page's
// clock, so the page computes the frames and samples of a headless run of the same seed.
// The page draws the screen and feeds Web Audio through the exports below; this file knows
// nothing of the page's elements.
#include <emscripten.h>

#include <cmath>
#include <cstring>

#include "host/host.h"
#include "platform/runtime.h"
#include "show/show.h"

// The page's side: text for the text panel, the pause at the test's tick, the end.
EM_JS(void, PageText, (const char* utf8, int length), {
  Module["onText"](UTF8ToString(utf8, length));
});
EM_JS(void, PagePaused, (), { Module["onPause"](); });
EM_JS(void, PageEnded, (int status), { Module["onEnd"](status); });

namespace {
constexpr double maxBehindMs = 100;   // a longer debt (hidden page, slow machine) is dropped
constexpr double yieldEveryMs = 25;   // the page's events and refreshes wait no longer

double originMs = 0;         // page time at which machine time 0 is due
double lastYieldMs = 0;      // page time of the last return to the browser
bool unpaced = false;        // true: as fast as the machine goes (the test's run to a tick)
int32_t pauseTick = -1;      // showClock at which the test's run stops; -1 = never
bool paused = false;         // the test's tick was reached: the show waits for good

void Yield(double ms) {
  emscripten_sleep(static_cast<unsigned>(ms));
  lastYieldMs = emscripten_get_now();
}

// Before machine time reaches t: wait for the page's clock, or at least let the page breathe.
void PaceTo(PcTime t) {
  while (paused) Yield(1000);
  double now = emscripten_get_now();
  if (!unpaced) {
    const double due = originMs + static_cast<double>(PcNanosFromTime(t)) / 1e6;
    if (now > due + maxBehindMs) originMs += now - due - maxBehindMs;
    if (due > now) return Yield(std::ceil(due - now));
  }
  if (now - lastYieldMs > yieldEveryMs) Yield(0);
}

void AdvanceTo(PcTime t) {
  PaceTo(t);
  HeadlessAdvanceTo(t);
}

PcTime Now() { return HeadlessNow(); }

void Idle() {
  const PcTime tick = pit.nextTick.load();
  const PcTime edge = PcNextRetraceEdge(HeadlessNow());
  AdvanceTo(tick < edge ? tick : edge);
}

void PresentWait() { AdvanceTo(PcNextFrameSlot(HeadlessNow(), 50)); }

void KeyboardPolled() { AdvanceTo(HeadlessNow() + headlessPollCost); }

void Text(std::string_view utf8) { PageText(utf8.data(), static_cast<int>(utf8.size())); }

void PauseAtTick() {
  if (paused || !showClocksStarted || showClock < pauseTick) return;
  paused = true;
  PagePaused();  // the page draws the screen of this very moment
}

char argumentText[16];         // the show's own argument from the page, empty for none
uint32_t screen[640 * 400];    // RGBA, as a canvas takes it
uint8_t soundSlots[1 << 14];   // a read of the card's output
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE char* tavo_argument() { return argumentText; }

// Runs the whole show; returns (to the page) at its first wait and ends through PageEnded.
// sound 0 takes the card off the bus; seedGiven fixes the random seed; tick >= 0 runs
// unpaced to that show tick and pauses there.
EMSCRIPTEN_KEEPALIVE void tavo_run(int sound, int seedGiven, int seed, int tick) {
  const char* argv[2] = {"tavo", argumentText};
  SetArguments(argumentText[0] ? 2 : 1, argv);
  randomizeFixed = seedGiven != 0;
  randomizeSeed = seed;
  consoleSink = Text;
  AttachHeadlessHost(50);
  pcHost = {Now, Idle, PresentWait, KeyboardPolled};
  PcPlaceSoundCard(sound ? PcSoundCardBase() : 0);
  PcReset();
  unpaced = tick >= 0;
  pauseTick = tick;
  pcAfterTick = tick >= 0 ? PauseAtTick : nullptr;
  originMs = lastYieldMs = emscripten_get_now();
  const int status = RunProgram();
  FlushOutput();
  PageEnded(status);
}

// The screen as seen (video memory through the DAC) in RGBA, or null in text mode.
EMSCRIPTEN_KEEPALIVE uint32_t* tavo_screen() {
  if (videoMode != 0x100) return nullptr;
  static uint8_t pixels[640 * 400];
  uint8_t rgb[256][3];
  PcSnapshotIndexed(pixels, rgb);
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i) colour[i] = 0xFF000000u | uint32_t{rgb[i][2]} << 16 | uint32_t{rgb[i][1]} << 8 | rgb[i][0];
  for (int i = 0; i < 640 * 400; ++i) screen[i] = colour[pixels[i]];
  return screen;
}

// Output slots of the card finished so far (a count since the machine's reset).
EMSCRIPTEN_KEEPALIVE double tavo_sound_finished() { return static_cast<double>(SoundCardOutput(0, nullptr, 0)); }

// count (at most 16384) unsigned 8-bit slots from slot first on.
EMSCRIPTEN_KEEPALIVE uint8_t* tavo_sound(double first, int count) {
  if (count > static_cast<int>(sizeof soundSlots)) count = sizeof soundSlots;
  SoundCardOutput(static_cast<uint64_t>(first), soundSlots, static_cast<uint32_t>(count));
  return soundSlots;
}

// The running scene (0 in start-up and shutdown) and the show clock, for the page's tests.
EMSCRIPTEN_KEEPALIVE int tavo_phase() { return showPhase; }
EMSCRIPTEN_KEEPALIVE int tavo_clock() { return showClocksStarted ? showClock.load() : -1; }

// A key as a PC scan code; a make code of a key that types puts a character in the buffer.
EMSCRIPTEN_KEEPALIVE void tavo_key(int code, int down, int types) {
  if (down) PcKeyEvent(static_cast<uint8_t>(code), types != 0);
  else PcKeyEvent(static_cast<uint8_t>(code | 0x80), false);
}
}
