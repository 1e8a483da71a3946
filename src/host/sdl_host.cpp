// The window host: the show on its own thread, the timer tick on another at absolute real-time
// deadlines, and the main thread handling events and showing video memory through the DAC on
// every display refresh (so palette fades show even when no frame is presented).
#include "host/sdl_host.h"

#include "host/sdl_audio.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "show/show.h"

namespace {
using Clock = std::chrono::steady_clock;

Clock::time_point machineStart;
int slotsPerSecond = 50;
std::mutex wakeLock;
std::condition_variable wake;  // notified after every tick
std::atomic<bool> stopTicks{false};
std::atomic<bool> showDone{false};
std::atomic<bool> closing{false};
volatile std::sig_atomic_t interruptedByUser = 0;  // Ctrl-C in the terminal

void OnInterrupt(int) { interruptedByUser = 1; }

PcTime RealNow() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - machineStart);
  return PcTimeFromNanos(static_cast<uint64_t>(ns.count()));
}

Clock::time_point RealTime(PcTime t) {
  return machineStart + std::chrono::nanoseconds(PcNanosFromTime(t));
}

// Busy-waits sleep until the next tick or retrace edge, whichever comes first.
void RealIdle() {
  const PcTime now = RealNow();
  const PcTime tick = pit.nextTick.load();
  const PcTime edge = PcNextRetraceEdge(now);
  std::unique_lock<std::mutex> lock(wakeLock);
  wake.wait_until(lock, RealTime(tick < edge ? tick : edge));
}

void RealPresentWait() {
  if (slotsPerSecond > 0) std::this_thread::sleep_until(RealTime(PcNextFrameSlot(RealNow(), slotsPerSecond)));
}

void NoCost() {}

void TickThread() {
  while (!stopTicks.load()) {
    const PcTime due = pit.nextTick.load();
    if (RealNow() >= due) {
      if (PcDeliverDueTick(RealNow())) wake.notify_all();
      continue;
    }
    // Short sleeps: a reprogrammed timer may bring the next deadline forward.
    const auto limit = Clock::now() + std::chrono::milliseconds(2);
    const auto target = RealTime(due);
    std::this_thread::sleep_until(target < limit ? target : limit);
  }
}

// PC scan codes (set 1 make codes) for the keys a user is likely to press.
uint8_t ScanCodeOf(SDL_Scancode key) {
  static const struct {
    SDL_Scancode key;
    uint8_t code;
  } table[] = {
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_2, 0x03},
      {SDL_SCANCODE_3, 0x04},      {SDL_SCANCODE_4, 0x05},      {SDL_SCANCODE_5, 0x06},
      {SDL_SCANCODE_6, 0x07},      {SDL_SCANCODE_7, 0x08},      {SDL_SCANCODE_8, 0x09},
      {SDL_SCANCODE_9, 0x0A},      {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F},    {SDL_SCANCODE_Q, 0x10},      {SDL_SCANCODE_W, 0x11},
      {SDL_SCANCODE_E, 0x12},      {SDL_SCANCODE_R, 0x13},      {SDL_SCANCODE_T, 0x14},
      {SDL_SCANCODE_Y, 0x15},      {SDL_SCANCODE_U, 0x16},      {SDL_SCANCODE_I, 0x17},
      {SDL_SCANCODE_O, 0x18},      {SDL_SCANCODE_P, 0x19},      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LCTRL, 0x1D},  {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_S, 0x1F},
      {SDL_SCANCODE_D, 0x20},      {SDL_SCANCODE_F, 0x21},      {SDL_SCANCODE_G, 0x22},
      {SDL_SCANCODE_H, 0x23},      {SDL_SCANCODE_J, 0x24},      {SDL_SCANCODE_K, 0x25},
      {SDL_SCANCODE_L, 0x26},      {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_X, 0x2D},      {SDL_SCANCODE_C, 0x2E},      {SDL_SCANCODE_V, 0x2F},
      {SDL_SCANCODE_B, 0x30},      {SDL_SCANCODE_N, 0x31},      {SDL_SCANCODE_M, 0x32},
      {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_LALT, 0x38},   {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_UP, 0x48},     {SDL_SCANCODE_LEFT, 0x4B},   {SDL_SCANCODE_RIGHT, 0x4D},
      {SDL_SCANCODE_DOWN, 0x50},
  };
  for (const auto& entry : table)
    if (entry.key == key) return entry.code;
  return 0;
}

struct HostWindow {
  PictureAspect aspect = PictureAspect::fourByThree;
  bool integerScaling = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* source = nullptr;    // 640x400, nearest
  SDL_Texture* enlarged = nullptr;  // integer enlargement, reduced linearly to the window
  int enlargedW = 0, enlargedH = 0;
};

bool Fullscreen(const HostWindow& d) { return SDL_GetWindowFlags(d.window) & SDL_WINDOW_FULLSCREEN; }

void ToggleFullscreen(HostWindow& d) {
  SDL_SetWindowFullscreen(d.window, Fullscreen(d) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(Fullscreen(d) ? SDL_DISABLE : SDL_ENABLE);
}

void HandleKey(HostWindow& d, const SDL_KeyboardEvent& e) {
  const SDL_Scancode key = e.keysym.scancode;
  if (e.type == SDL_KEYDOWN && (key == SDL_SCANCODE_F11 ||
                                (key == SDL_SCANCODE_RETURN && (e.keysym.mod & KMOD_ALT)))) {
    if (!e.repeat) ToggleFullscreen(d);
    return;
  }
  const uint8_t code = ScanCodeOf(key);
  if (code == 0 || closing.load()) return;
  if (e.type == SDL_KEYDOWN) PcKeyEvent(code, key != SDL_SCANCODE_LSHIFT && key != SDL_SCANCODE_RSHIFT);
  else PcKeyEvent(static_cast<uint8_t>(code | 0x80), false);
}

void DrawScreen(HostWindow& d) {
  static uint8_t pixels[screenBytes];
  uint8_t rgb[256][3];
  PcSnapshotIndexed(pixels, rgb);
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(d.source, nullptr, &target, &pitch) == 0) {
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i)
      colour[i] = 0xFF000000u | uint32_t{rgb[i][0]} << 16 | uint32_t{rgb[i][1]} << 8 | rgb[i][2];
    for (int y = 0; y < 400; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + y * pitch);
      for (int x = 0; x < 640; ++x) row[x] = colour[pixels[y * 640 + x]];
    }
    SDL_UnlockTexture(d.source);
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(d.renderer, &w, &h);
  const PictureRect fit = FitPicture(w, h, d.aspect, d.integerScaling);
  const SDL_Rect rect{fit.x, fit.y, fit.w, fit.h};
  const int fx = (rect.w + 639) / 640, fy = (rect.h + 399) / 400;
  if (!d.enlarged || d.enlargedW != 640 * fx || d.enlargedH != 400 * fy) {
    if (d.enlarged) SDL_DestroyTexture(d.enlarged);
    d.enlargedW = 640 * fx, d.enlargedH = 400 * fy;
    d.enlarged = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   d.enlargedW, d.enlargedH);
    if (d.enlarged) SDL_SetTextureScaleMode(d.enlarged, SDL_ScaleModeLinear);
  }
  SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
  SDL_RenderClear(d.renderer);
  if (d.enlarged && SDL_SetRenderTarget(d.renderer, d.enlarged) == 0) {
    SDL_RenderCopy(d.renderer, d.source, nullptr, nullptr);
    SDL_SetRenderTarget(d.renderer, nullptr);
    SDL_RenderCopy(d.renderer, d.enlarged, nullptr, &rect);
  } else {
    SDL_RenderCopy(d.renderer, d.source, nullptr, &rect);
  }
  SDL_RenderPresent(d.renderer);
}

bool Unset(const char* name) {
  const char* v = std::getenv(name);
  return !v || !*v;
}

// False with noDisplay set where there is nothing to show a window on, or with error set
// where a window could not be made.
bool OpenDisplay(HostWindow& d, const PortOptions& options, std::string& error, std::string& noDisplay) {
  d.aspect = options.aspect, d.integerScaling = options.integerScaling;
  if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) {
    noDisplay = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C is ours: it ends the show properly
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    noDisplay = std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    noDisplay = "no display (SDL's video driver is '" + std::string(driver ? driver : "none") + "')";
    return false;
  }
  const int factor = options.scale ? options.scale : 2;
  const int w = 640 * factor;
  const int h = (options.aspect == PictureAspect::square ? 400 : 480) * factor;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  d.window = SDL_CreateWindow("tavo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (d.window)
    d.renderer = SDL_CreateRenderer(d.window, -1,
                                    SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (d.window && !d.renderer) d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
  if (d.renderer) {
    d.source = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 400);
    if (d.source) SDL_SetTextureScaleMode(d.source, SDL_ScaleModeNearest);
  }
  if (!d.source) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_ShowCursor(options.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  return true;
}

void CloseDisplay(HostWindow& d) {
  if (d.enlarged) SDL_DestroyTexture(d.enlarged);
  if (d.source) SDL_DestroyTexture(d.source);
  if (d.renderer) SDL_DestroyRenderer(d.renderer);
  if (d.window) SDL_DestroyWindow(d.window);
  d = HostWindow{};
  SDL_Quit();
}

void HandleEvent(HostWindow& d, const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    closing = true;
    keyboardScanCode.store(0x01);  // closing the window acts as Esc, held
  } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    HandleKey(d, e.key);
  } else if (e.type == SDL_WINDOWEVENT) {
    SDL_ShowCursor(Fullscreen(d) ? SDL_DISABLE : SDL_ENABLE);  // the window manager may switch it
  }
}

// Events and refreshes until the show thread is done; the loop keeps the virtual display's
// refresh rate when vsync does not block. A minimised window only waits for events.
void EventLoop(HostWindow& d) {
  const auto period = std::chrono::microseconds(14268);  // 70.086 Hz
  auto next = Clock::now();
  while (!showDone.load()) {
    if (interruptedByUser && !closing.load()) {
      closing = true;
      keyboardScanCode.store(0x01);
    }
    SDL_Event e;
    if (SDL_GetWindowFlags(d.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
      if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(d, e);
      next = Clock::now();
      continue;
    }
    while (SDL_PollEvent(&e)) HandleEvent(d, e);
    DrawScreen(d);
    next += period;
    const auto now = Clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

HostWindow display;  // the one window
}  // namespace

bool OpenWindow(const PortOptions& options, std::string& error, std::string& noDisplay) {
  display = HostWindow{};
  if (OpenDisplay(display, options, error, noDisplay)) return true;
  CloseDisplay(display);
  return false;
}

void RefreshWindow() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(display, e);
  DrawScreen(display);
}

void ResizeWindow(int w, int h) { SDL_SetWindowSize(display.window, w, h); }

unsigned long WindowSystemId() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(display.window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

void CloseWindow() { CloseDisplay(display); }

int RunWindowed(PortOptions& options, std::string& noDisplay) {
  std::string error;
  if (!OpenWindow(options, error, noDisplay)) {
    if (noDisplay.empty()) std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 1;
  }
  struct sigaction onInterrupt {}, keptInterrupt{};
  onInterrupt.sa_handler = OnInterrupt;
  sigemptyset(&onInterrupt.sa_mask);
  onInterrupt.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends tavo at once
  sigaction(SIGINT, &onInterrupt, &keptInterrupt);
  machineStart = Clock::now();
  slotsPerSecond = options.fps;
  pcHost = {RealNow, RealIdle, RealPresentWait, NoCost};
  PcReset();
  std::string audioError;
  const bool audio = StartSdlAudio(audioError);
  if (!audio) std::fprintf(stderr, "tavo: %s\n", audioError.c_str());
  InstallSessionObservers(options);
  int status = 0;
  std::thread ticks(TickThread);
  std::thread show([&status] {
    status = RunProgram();
    showDone = true;
    wake.notify_all();
  });
  EventLoop(display);
  show.join();
  stopTicks = true;
  ticks.join();
  if (audio) StopSdlAudio();
  CloseWindow();
  sigaction(SIGINT, &keptInterrupt, nullptr);
  return interruptedByUser ? 130 : status;
}
