// The window host: the window as the session's video sink on the main thread (events, and
// video memory shown through the DAC on every display refresh), with real time and the SDL
// audio device: the window configuration of the session.
#include "host/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/frame_scaler.h"
#include "host/real_time.h"
#include "host/screenshots.h"
#include "host/sdl_audio.h"
#include "platform/machine.h"

namespace {
using Clock = std::chrono::steady_clock;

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
  // SDL scancodes name key positions, so the match doesn't depend on the user's keyboard layout. A
  // key missing from the table gives 0, which HandleKey drops.
  for (const auto& entry : table)
    if (entry.key == key) return entry.code;
  return 0;
}

bool Unset(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return !v || !*v;
}

// Where no display exists there is nothing to open; says why in noDisplay.
bool DisplayAvailable(std::string& noDisplay) {
  if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) {
    noDisplay = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C is ours: it ends the show properly
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    noDisplay = std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  // SDL_Init can succeed with a driver that shows nothing, so offscreen and dummy count as no
  // display too. SDL stays initialised on this path; Open's Close shuts it down.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    noDisplay = "no display (SDL's video driver is '" + std::string(driver ? driver : "none") + "')";
    return false;
  }
  return true;
}
}  // namespace

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this one test covers
// both kinds of fullscreen.
bool WindowSink::Fullscreen() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN; }

void WindowSink::ToggleFullscreen() {
  SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The state is read again after the switch, so the cursor follows what the window really did,
  // even if the switch failed.
  SDL_ShowCursor(Fullscreen() ? SDL_DISABLE : SDL_ENABLE);
}

void WindowSink::HandleKey(const SDL_KeyboardEvent& e) {
  const SDL_Scancode key = e.keysym.scancode;
  if (e.type == SDL_KEYDOWN && (key == SDL_SCANCODE_F11 ||
                                (key == SDL_SCANCODE_RETURN && (e.keysym.mod & KMOD_ALT)))) {
    // Holding the key down sends repeats; acting on them would flip the window back and forth.
    if (!e.repeat) ToggleFullscreen();
    return;
  }
  const uint8_t code = ScanCodeOf(key);
  // session_ is null outside Serve, so keys are ignored when only Refresh runs. Once the session
  // is ending it feeds Esc to the program itself, and the user's keys must not mix with that.
  if (code == 0 || !session_ || session_->Ending()) return;
  if (e.type == SDL_KEYDOWN) PcKeyPressed(code, key != SDL_SCANCODE_LSHIFT && key != SDL_SCANCODE_RSHIFT);
  else PcKeyReleased(code);
}

void WindowSink::UploadScreen() {
  pixels_.resize(screenBytes);
  uint8_t rgb[256][3];
  PcSnapshotIndexed(pixels_.data(), rgb);
  void* target = nullptr;
  int pitch = 0;
  // If the lock fails, the texture keeps its last picture and Draw shows that again.
  if (SDL_LockTexture(source_, nullptr, &target, &pitch) != 0) return;
  // The palette is packed once per frame, so each pixel costs one lookup. For example, red 255,
  // green 128, blue 0 becomes 0xFFFF8000.
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i)
    colour[i] = 0xFF000000u | uint32_t{rgb[i][0]} << 16 | uint32_t{rgb[i][1]} << 8 | rgb[i][2];
  for (int y = 0; y < screenHeight; ++y) {
    // The pitch is in bytes and may be larger than four times the width, so the row's address is
    // worked out in bytes before the cast.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + y * pitch);
    for (int x = 0; x < screenWidth; ++x) row[x] = colour[pixels_[y * screenWidth + x]];
  }
  SDL_UnlockTexture(source_);
}

// The integer enlargement covering a w x h picture.
void WindowSink::EnsureEnlarged(int w, int h) {
  // Both factors round up, so the enlargement is never smaller than the picture. For 1000x750,
  // (1000 + 639) / 640 = 2 and (750 + 399) / 400 = 2, giving 1280x800.
  const int fx = (w + screenWidth - 1) / screenWidth, fy = (h + screenHeight - 1) / screenHeight;
  // The texture is rebuilt only when a factor changes, not at each step of a window resize. A
  // failed creation leaves it null and is tried again at the next Draw.
  if (enlarged_ && enlargedW_ == screenWidth * fx && enlargedH_ == screenHeight * fy) return;
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  enlargedW_ = screenWidth * fx, enlargedH_ = screenHeight * fy;
  enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, enlargedW_, enlargedH_);
  if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
}

// The screen is scaled in two steps: nearest-neighbour up to a whole multiple, then linear down to
// the final rectangle. This keeps pixels crisp but evenly sized when the window is no exact
// multiple.
void WindowSink::Draw() {
  UploadScreen();
  int w = 0, h = 0;
  // This size is in real pixels, which on a high-DPI display can exceed the window's own size.
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const PictureRect fit = FitPicture(w, h, aspect_, integerScaling_);
  const SDL_Rect rect{fit.x, fit.y, fit.w, fit.h};
  EnsureEnlarged(rect.w, rect.h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The clear paints the borders around the picture black, and must come before the render target
  // is switched away from the window.
  SDL_RenderClear(renderer_);
  if (enlarged_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, enlarged_, nullptr, &rect);
  } else {
    // Without a usable enlargement the source goes straight to the window, scaled by nearest
    // neighbour.
    SDL_RenderCopy(renderer_, source_, nullptr, &rect);
  }
  SDL_RenderPresent(renderer_);
}

bool WindowSink::OpenSdl(const PortOptions& options, std::string& error, std::string& noDisplay) {
  aspect_ = options.aspect, integerScaling_ = options.integerScaling;
  // Set before anything is opened, so that Close cleans up after a failure at any later step.
  sdlOn_ = true;
  if (!DisplayAvailable(noDisplay)) return false;
  const int factor = options.scale ? options.scale : 2;
  const int w = screenWidth * factor;
  // The 400 lines are stretched to 480 unless pixels are square: at factor 2 the window is
  // 1280x960 instead of 1280x800.
  const int h = (options.aspect == PictureAspect::square ? 400 : 480) * factor;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("tavo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (window_)
    renderer_ = SDL_CreateRenderer(window_, -1,
                                   SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  // The software renderer is the fallback; Serve's own timing then sets the pace.
  if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_) {
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight);
    if (source_) SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  }
  // The texture needs the renderer and the renderer needs the window, so this one test catches a
  // failure of any of the three.
  if (!source_) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_ShowCursor(options.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  return true;
}

bool WindowSink::Open(const PortOptions& options, std::string& error, std::string& noDisplay) {
  Close();
  if (OpenSdl(options, error, noDisplay)) return true;
  Close();
  return false;
}

void WindowSink::Close() {
  if (!sdlOn_) return;
  // Textures go before their renderer, and the renderer before its window, since destroying a
  // renderer also frees its textures.
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (source_) SDL_DestroyTexture(source_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  // OpenSdl relies on null pointers here: a stale source_ would make a failed reopening look like
  // success.
  enlarged_ = source_ = nullptr, renderer_ = nullptr, window_ = nullptr;
  enlargedW_ = enlargedH_ = 0;
  sdlOn_ = false;
  SDL_Quit();
}

void WindowSink::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    if (session_) session_->RequestEnd();  // closing the window acts as Esc, held
  } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    HandleKey(e.key);
  } else if (e.type == SDL_WINDOWEVENT) {
    SDL_ShowCursor(Fullscreen() ? SDL_DISABLE : SDL_ENABLE);  // the window manager may switch it
  }
}

// Events and refreshes until the program is done; the loop keeps the virtual display's
// refresh rate when vsync does not block. A minimised window only waits for events.
void WindowSink::Serve(Session& session) {
  session_ = &session;
  const auto period = std::chrono::microseconds(14268);  // 70.086 Hz
  auto next = Clock::now();
  while (!session.Done()) {
    SDL_Event e;
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
      // The timeout lets the loop notice within about 100 ms that the program is done, even if no
      // event arrives.
      if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(e);
      next = Clock::now();
      continue;
    }
    while (SDL_PollEvent(&e)) HandleEvent(e);
    Draw();
    next += period;
    const auto now = Clock::now();
    // A late frame drops the lost time. If a pass takes 30 ms, the deadline at 14.268 ms has
    // passed; the next one counts from now, so no burst of frames follows.
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
  session_ = nullptr;
}

void WindowSink::Refresh() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  Draw();
}

void WindowSink::Resize(int w, int h) { SDL_SetWindowSize(window_, w, h); }

unsigned long WindowSink::SystemId() const {
  SDL_SysWMinfo info;
  // SDL checks the version in the structure, so it must be filled in before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

int RunWindowed(PortOptions& options, std::string& noDisplay) {
  WindowSink window;
  std::string error;
  if (!window.Open(options, error, noDisplay)) {
    // With noDisplay set nothing is printed, as the caller may still render without a window.
    if (noDisplay.empty()) std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 1;
  }
  RealTime time(options.fps);
  SdlAudioSink audio;
  ScreenshotSink screenshots(options);
  // The session is declared last and so destroyed first, while the time source and sinks it uses
  // still exist. Run serves the window on this thread; the final true makes it catch Ctrl-C.
  Session session(options, {time, {&window, &screenshots}, &audio, true});
  const int status = session.Run();
  // 130 is the shell's convention for a program ended by Ctrl-C: 128 plus SIGINT's number, 2.
  return session.Interrupted() ? 130 : status;
}
