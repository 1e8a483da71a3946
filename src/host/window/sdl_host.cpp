// The window host: the window as the session's video sink on the main thread (events, and
// video memory shown through the DAC on every display refresh), with real time and the SDL
// audio device: the window configuration of the session.
#include "host/window/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef TAVO_HAS_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "host/command/console_line.h"
#include "host/command/key_table.h"
#include "host/files/message_text.h"
#include "host/files/png_file.h"
#include "host/session/frame_scaler.h"
#include "host/session/real_time.h"
#include "host/session/screenshots.h"
#include "host/session/show_link.h"
#include "host/window/sdl_audio.h"
#include "host/window/sdl_display.h"
#include "platform/machine.h"

namespace {
using Clock = std::chrono::steady_clock;

// PC scan codes (set 1 make codes) for the keys a user is likely to press.
uint8_t ScanCodeOf(SDL_Scancode key) {
  // Make codes without any prefix byte, all below 0x80, so HandleKey can mark a release by setting
  // the top bit. The arrows carry the bare codes 0x48, 0x4B, 0x4D and 0x50, with no 0xE0 before
  // them.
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
  // 0 stands for a key the show does not get; HandleKey drops it.
  return 0;
}

bool Unset(const char* name) {
  const char* v = std::getenv(name);
  return !v || !*v;
}

// Where no display exists there is nothing to open; says why in noDisplay.
bool DisplayAvailable(std::string& noDisplay) {
  // Asked before SDL is touched, so the cause can name both variables instead of quoting an SDL
  // error.
  if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) {
    noDisplay = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // This hint and the driver preference on the next line are read while SDL starts up, so both
  // have to stand before SDL_Init.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C is ours: it ends the show properly
  PreferTheNamedDisplay();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    noDisplay = NoDisplayCause();
    return false;
  }
  // Has to follow SDL_Init: it looks for a libX11 that is already loaded and does nothing where
  // there is none.
  HandleLostDisplay();
  const char* driver = SDL_GetCurrentVideoDriver();
  // These two drivers start without an error but put nothing on a screen, so a successful SDL_Init
  // alone does not prove there is a display.
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    noDisplay = "no display (SDL's video driver is '" + std::string(driver ? driver : "none") + "')";
    return false;
  }
  return true;
}
// The window for --scale (default 2) within the usable desktop: a scale too large is reduced,
// with one line saying so; where even 1 is too large, the largest picture that fits.
void WindowSize(const PortOptions& options, int& w, int& h) {
  // The 400 rows are shown as they are with square pixels; otherwise they are stretched to 480,
  // which makes 640 columns a 4:3 picture.
  const int rows = options.aspect == PictureAspect::square ? 400 : 480;
  int factor = options.scale ? options.scale : 2;
  SDL_Rect usable{};
  // If SDL cannot tell the usable area, 32768 each way takes its place, so that ordinary scales
  // pass unreduced.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = {0, 0, 1 << 15, 1 << 15};
  // Kept for the message and for the test below. Example: scale 3 at 4:3 asks for 1920x1440; on a
  // usable 1920x1040 the loop goes down to 2, giving 1280x960.
  const int asked = factor;
  while (factor > 1 && (screenWidth * factor > usable.w || rows * factor > usable.h)) --factor;
  w = screenWidth * factor, h = rows * factor;
  if (w > usable.w || h > usable.h) {
    // Reached with factor 1, where one side is still too large, so the smaller ratio is below 1. A
    // usable 800x360 at 4:3 gives min(1.25, 0.75), hence a 480x360 window.
    const double fit = std::min(usable.w / double(screenWidth), usable.h / double(rows));
    w = static_cast<int>(screenWidth * fit), h = static_cast<int>(rows * fit);
  }
  // Silent when the wish was met. The width is compared too because a wish for scale 1 leaves
  // factor equal to asked even after the picture was shrunk to a fraction.
  if (factor == asked && w == screenWidth * factor) return;
  std::fprintf(stderr, "tavo: a %dx%d window does not fit the usable desktop (%dx%d); opening %dx%d\n",
               screenWidth * asked, rows * asked, usable.w, usable.h, w, h);
}

}  // namespace

// Fullscreen has two forms, the window's own covering of the display and SDL's. SDL's desktop
// fullscreen flag contains the SDL_WINDOW_FULLSCREEN bit, so this one test sees it.
bool WindowSink::Fullscreen() const {
  return ownFullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
}

// Under X a window manager announces itself on the root window; elsewhere one is assumed.
bool WindowSink::WindowManagerRuns() {
  // The answer is worked out once and kept for the life of the sink; a window manager started or
  // stopped later does not change it.
  if (windowManager_ >= 0) return windowManager_ == 1;
  // Set before the probe, so that leaving early (a build without X11, or a window on another
  // system) keeps "one runs" as the answer.
  windowManager_ = 1;
#ifdef TAVO_HAS_X11
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's version filled in first and fails without it.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  // True means the atom is looked up but not created: 0 says that no client of this X server has
  // named it yet, which already answers the question.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Asks for a single item of type WINDOW on the root window. An absent property still returns
  // success, but with type None and count 0, so the type and the count have to be checked as well
  // as the result.
  if (check == 0 || XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &after, &data) != 0 || type != XA_WINDOW || count != 1)
    windowManager_ = 0;
  if (data) XFree(data);
#endif
  return windowManager_ == 1;
}

// Without a window manager SDL's fullscreen only changes its own idea of the size; the window
// then covers its display itself, borderless, and gets its old place back after.
void WindowSink::ToggleFullscreen() {
  if (WindowManagerRuns()) {
    SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else if (!ownFullscreen_) {
    SDL_Rect display{};
    // A failed display index is negative and becomes display 0. Without bounds nothing has been
    // changed yet, so returning here leaves the window as it was.
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
    // Place and size are taken before the border goes and the window moves; afterwards they would
    // be those of the display.
    SDL_GetWindowPosition(window_, &keptX_, &keptY_);
    SDL_GetWindowSize(window_, &keptW_, &keptH_);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    ownFullscreen_ = true;
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, keptW_, keptH_);
    SDL_SetWindowPosition(window_, keptX_, keptY_);
    ownFullscreen_ = false;
  }
  // Asked again after the switch, so the pointer follows the state reached, not the one wished
  // for.
  SDL_ShowCursor(Fullscreen() ? SDL_DISABLE : SDL_ENABLE);
}

// Next or previous scene's first tick; before the title "next" is the second scene.
void WindowSink::JumpScene(int direction) {
  if (!session_ || session_->Seeking()) return;
  // Anything below 1 counts as scene 1, so "previous" there gives 0 and is refused below; so is
  // "next" in the last scene.
  const int scene = std::max(session_->ScenePlaying(), 1) + direction;
  if (scene < 1 || scene > ShowSceneCount()) return;
  session_->JumpTo(ShowSceneCue(scene));
}

// A jump by the table's action: scenes, seconds, the start, frames while paused.
void WindowSink::Jump(PlayerAction action, int arg) {
  // A jump is not started while another is still seeking, so key repeats during a seek are dropped
  // rather than queued.
  if (!session_ || session_->Seeking()) return;
  const int32_t now = ShowClockNow();
  int32_t target = -1;
  switch (action) {
    case PlayerAction::nextScene: JumpScene(1); return;
    case PlayerAction::previousScene: JumpScene(-1); return;
    // The show clock runs at 50 ticks a second: an arg of 5 is 250 ticks on. An arg of -10 at tick
    // 300 gives -200, which is raised to 0 below.
    case PlayerAction::seekSeconds: target = now + 50 * arg; break;
    case PlayerAction::seekStart: target = 0; break;
    case PlayerAction::seekScene: target = ShowSceneCue(arg); break;
    case PlayerAction::stepFrames:
      if (!session_->Time().Paused()) return;
      target = now + arg;  // one frame a tick at the default pace
      break;
    default: return;
  }
  if (target < 0) target = 0;
  // The last tick that can be reached is showLengthTicks - 1. Already there, a further step is cut
  // back to the present tick and the test below starts no jump.
  if (target >= showLengthTicks) target = showLengthTicks - 1;
  if (target != now) session_->JumpTo(target);
}

// The player's own keys (key_table.cpp); true when the key was one (it does not reach the show).
bool WindowSink::HandlePlayerKey(const SDL_KeyboardEvent& e) {
  // True for the first press alone. Toggles use it, so holding the key does not flip them back and
  // forth; volume and jumps test e.type instead and go on with the repeats.
  const bool down = e.type == SDL_KEYDOWN && !e.repeat;
  const bool altEnter = e.keysym.scancode == SDL_SCANCODE_RETURN && (e.keysym.mod & KMOD_ALT);
  // Alt+Enter is looked up as F11 and so shares its binding. Other keys are found by SDL's name
  // for the physical key, whatever the keyboard layout.
  const PlayerKeyBinding* key =
      altEnter ? FindPlayerKey("F11") : FindPlayerKey(SDL_GetScancodeName(e.keysym.scancode));
  // The end key is in the table but is passed on: HandleKey sends it to the show as an ordinary
  // scan code.
  if (!key || key->action == PlayerAction::end) return false;
  // Handled before the session is looked at, so fullscreen also works while no session is being
  // served. Releases and repeats return true as well, which keeps the show from getting half of a
  // key stroke.
  if (key->action == PlayerAction::fullscreen) {
    if (down) ToggleFullscreen();
    return true;
  }
  if (!session_) return false;
  switch (key->action) {
    case PlayerAction::pause:
      if (down) session_->Time().Pause(!session_->Time().Paused());
      break;
    case PlayerAction::screenshot:
      if (down && !session_->Seeking()) SaveScreenshot();  // a seek's screens are not shown either
      break;
    case PlayerAction::mute:
      if (down && audio_) audio_->ToggleMute();
      break;
    case PlayerAction::volume:
      if (e.type == SDL_KEYDOWN && audio_) audio_->ChangeVolume(key->arg);
      break;
    default:
      if (e.type == SDL_KEYDOWN) Jump(key->action, key->arg);  // held: again at the key's repeat
      break;
  }
  return true;
}

void WindowSink::HandleKey(const SDL_KeyboardEvent& e) {
  // The player's keys come first, so a key bound there is not also sent to the show.
  if (HandlePlayerKey(e)) return;
  const SDL_Scancode key = e.keysym.scancode;
  const uint8_t code = ScanCodeOf(key);
  // Repeats are dropped here, so a held key gives the show one make code and, when let go, one
  // break code.
  if (code == 0 || !session_ || session_->Ending() || e.repeat) return;
  // Time is set going before the code is queued, so the show is no longer held when it has to act
  // on the key.
  if (key == SDL_SCANCODE_ESCAPE && session_->Time().Paused()) session_->Time().Pause(false);  // Esc ends
  // A press sends the make code, a release the same code with the top bit set: Q goes as 0x10,
  // then 0x90. The second argument is true for presses of keys other than the two shifts, and
  // false for every release.
  if (e.type == SDL_KEYDOWN) session_->QueueKey(code, key != SDL_SCANCODE_LSHIFT && key != SDL_SCANCODE_RSHIFT);
  else session_->QueueKey(static_cast<uint8_t>(code | 0x80), false);
}

// The show's screen as an indexed PNG under a name of its own in the current directory.
std::string WindowSink::SaveScreenshot() {
  pixels_.resize(screenBytes);
  uint8_t rgb[256][3];
  PcSnapshotIndexed(pixels_.data(), rgb);
  std::string path, error;
  // Tries up to 999 names. At tick 1200 the first is tavo-shot-1200.png and the next
  // tavo-shot-1200-2.png. A taken name moves on to the next; any other error sets n to 1000, which
  // ends the loop with that error kept.
  for (int n = 1; n < 1000 && path.empty(); ++n) {
    char name[64];
    if (n == 1) std::snprintf(name, sizeof name, "tavo-shot-%d.png", static_cast<int>(ShowClockNow()));
    else std::snprintf(name, sizeof name, "tavo-shot-%d-%d.png", static_cast<int>(ShowClockNow()), n);
    // O_EXCL makes the check and the creation one step: an existing file is never opened, and the
    // empty file holds the name until the picture is written into it.
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd), path = name;
    else if (errno != EEXIST) error = std::string(name) + ": " + std::strerror(errno), n = 1000;
  }
  // If writing fails, the file made above is removed and the path emptied, which leads into the
  // message below.
  if (!path.empty() && !WriteIndexedPng(path, pixels_.data(), rgb, error)) std::remove(path.c_str()), path.clear();
  if (path.empty()) {
    std::fprintf(stderr, "%stavo: no screenshot: %s\n", BreakConsoleLine(), error.empty() ? "no free name" : error.c_str());
    // Stays set for the life of the sink, even if a later screenshot succeeds; Failed() reports
    // it.
    screenshotFailed_ = true;
    return path;
  }
  std::error_code ignored;
  std::fprintf(stderr, "%stavo: screenshot saved to %s\n", BreakConsoleLine(), Quoted(std::filesystem::absolute(path, ignored).string(), 4096).c_str());
  return path;
}

namespace {
// m:ss.cc of show time at a tick.
std::string ShowTime(int32_t tick) {
  char text[32];
  // 3000 ticks are a minute, 50 a second, and one tick is two hundredths. Tick 4567 gives 1:31.34:
  // one minute, 91 % 60 seconds, and 17 * 2 hundredths.
  std::snprintf(text, sizeof text, "%d:%02d.%02d", static_cast<int>(tick / 3000), static_cast<int>(tick / 50 % 60),
                static_cast<int>(tick % 50 * 2));
  return text;
}
}  // namespace

// The scene playing and the player's state.
void WindowSink::UpdateTitle() {
  std::string title = "tavo";
  if (session_) {
    title += std::string(" - ") + ShowSceneName(session_->ScenePlaying());
    const int32_t target = session_->SeekTarget();
    if (session_->Seeking())
      title += " - seeking to " + ShowTime(target) + " (tick " + std::to_string(target) + ")";
    else if (session_->Time().Paused())
      title += " - paused at " + ShowTime(ShowClockNow()) + " (tick " + std::to_string(ShowClockNow()) + ")";
  }
  // Mute hides the volume figure; full volume is not mentioned at all.
  if (audio_ && audio_->Muted()) title += " - muted";
  else if (audio_ && audio_->Volume() < 100) title += " - volume " + std::to_string(audio_->Volume()) + "%";
  // Runs on each pass of the Serve loop, so the window system is only troubled when the text
  // differs from the one last set.
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowSink::UploadScreen() {
  pixels_.resize(screenBytes);
  uint8_t rgb[256][3];
  // Indices and palette are taken anew for each upload, so a change of palette alone shows up even
  // if no pixel has changed.
  PcSnapshotIndexed(pixels_.data(), rgb);
  void* target = nullptr;
  int pitch = 0;
  // Without a lock the texture keeps its former picture and the next refresh tries again.
  if (SDL_LockTexture(source_, nullptr, &target, &pitch) != 0) return;
  // The palette is turned into opaque ARGB words once, which leaves one table look-up per pixel.
  // Red 255, 0, 0 becomes 0xFFFF0000.
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i)
    colour[i] = 0xFF000000u | uint32_t{rgb[i][0]} << 16 | uint32_t{rgb[i][1]} << 8 | rgb[i][2];
  for (int y = 0; y < screenHeight; ++y) {
    // The pitch is in bytes and may be larger than four times the width, so each row is found from
    // it and not by running on from the last.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + y * pitch);
    for (int x = 0; x < screenWidth; ++x) row[x] = colour[pixels_[y * screenWidth + x]];
  }
  SDL_UnlockTexture(source_);
}

// The integer enlargement covering a w x h picture.
void WindowSink::EnsureEnlarged(int w, int h) {
  // Both factors are rounded up, so the texture is at least as large as the picture and is then
  // only reduced. A 1000x750 picture gives 2 and 2, a 1280x800 texture.
  const int fx = (w + screenWidth - 1) / screenWidth, fy = (h + screenHeight - 1) / screenHeight;
  // Called on each draw; the texture is made anew only when a factor changes or the last attempt
  // left none.
  if (enlarged_ && enlargedW_ == screenWidth * fx && enlargedH_ == screenHeight * fy) return;
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  enlargedW_ = screenWidth * fx, enlargedH_ = screenHeight * fy;
  enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, enlargedW_, enlargedH_);
  // The smoothing applies when this texture is drawn to the window. The step before, from source_,
  // uses nearest, so the pixels stay sharp until the final reduction.
  if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
}

// Two bars in the picture's top right corner, drawn over it by the window only.
void WindowSink::DrawPauseMark(int x, int y, int w, int h) {
  // For a 1280x960 picture at x: bars 16 wide and 60 high with a gap of 16, at x + 1200 and x +
  // 1232, which leaves 32 free on the right. The lower limits keep the mark visible in a tiny
  // window.
  const int barW = std::max(4, w / 80), barH = std::max(12, h / 16), gap = barW;
  const int right = x + w - barW * 3, top = y + barH / 2;
  for (int i = 0; i < 2; ++i) {
    const SDL_Rect bar{right - (1 - i) * (barW + gap), top, barW, barH};
    // One pixel larger on each side and drawn first, so the white bar stands out on a white
    // picture.
    const SDL_Rect edge{bar.x - 1, bar.y - 1, bar.w + 2, bar.h + 2};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_, &edge);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    SDL_RenderFillRect(renderer_, &bar);
  }
}

// Two triangles pointing on, where the pause mark goes, while a jump runs.
void WindowSink::DrawSeekMark(int x, int y, int w, int h) {
  const int size = std::max(12, h / 16), right = x + w - std::max(4, w / 80) * 3, top = y + size / 2;
  for (int t = 0; t < 2; ++t) {
    const int left = right - (2 - t) * (size * 3 / 4);
    for (int pass = 0; pass < 2; ++pass) {  // a black edge, then white inside it
      SDL_SetRenderDrawColor(renderer_, pass ? 255 : 0, pass ? 255 : 0, pass ? 255 : 0, 255);
      const int inset = pass ? 1 : 0;
      for (int row = inset; row < size - inset; ++row) {
        // The triangle is drawn as one-pixel rows, longest in the middle. With size 60, row 10
        // reaches 10 * 3 / 4 = 7 pixels and row 30 reaches 22, well within the 45 between the two
        // triangles. Rows with nothing left after the inset are skipped.
        const int half = size / 2, reach = (half - std::abs(row - half)) * 3 / 4 - inset;
        if (reach <= 0) continue;
        const SDL_Rect line{left + inset, top + row, reach, 1};
        SDL_RenderFillRect(renderer_, &line);
      }
    }
  }
}

void WindowSink::Draw() {
  if (!session_ || !session_->Seeking()) UploadScreen();  // while seeking the last picture stays
  int w = 0, h = 0;
  // The size in the renderer's pixels, which on a high-DPI display can be larger than the window's
  // own size.
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const PictureRect fit = FitPicture(w, h, aspect_, integerScaling_);
  const SDL_Rect rect{fit.x, fit.y, fit.w, fit.h};
  EnsureEnlarged(rect.w, rect.h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The whole output is cleared, since the fitted picture may leave borders that would otherwise
  // show old contents.
  SDL_RenderClear(renderer_);
  // Two steps: source_ fills the integer enlargement, then that is reduced into the window.
  // Without the texture or without target support, source_ is stretched straight to the window
  // instead.
  if (enlarged_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    // Drawing has to go back to the window before the enlargement is used as a source; the marks
    // and the present below rely on it too.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, enlarged_, nullptr, &rect);
  } else {
    SDL_RenderCopy(renderer_, source_, nullptr, &rect);
  }
  if (session_ && session_->Seeking()) DrawSeekMark(rect.x, rect.y, rect.w, rect.h);
  else if (session_ && session_->Time().Paused()) DrawPauseMark(rect.x, rect.y, rect.w, rect.h);
  SDL_RenderPresent(renderer_);
}

bool WindowSink::OpenSdl(const PortOptions& options, std::string& error, std::string& noDisplay) {
  aspect_ = options.aspect, integerScaling_ = options.integerScaling;
  // Set before anything can fail, so that Close(), which Open() calls after a failure, does clean
  // up and shut SDL down.
  sdlOn_ = true;
  if (!DisplayAvailable(noDisplay)) return false;
  // Asked for the software renderer, SDL would still present its surface through OpenGL.
  const char* renderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (renderer && SDL_strcasecmp(renderer, "software") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int w = 0, h = 0;
  WindowSize(options, w, h);
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow("tavo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (window_)
    renderer_ = SDL_CreateRenderer(window_, -1,
                                   SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  // The software renderer is the second choice and is asked for without vsync; Serve() then keeps
  // the pace by its own timer.
  if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_) {
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight);
    if (source_) SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  }
  // One test for three failures: without a window there is no renderer, and without a renderer no
  // texture. noDisplay stays empty here, which tells the caller that a display exists but the
  // window failed.
  if (!source_) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  if (options.fullscreen) ToggleFullscreen();
  SDL_ShowCursor(options.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  return true;
}

bool WindowSink::Open(const PortOptions& options, std::string& error, std::string& noDisplay) {
  // Lets an open sink be opened again; on a new one it does nothing.
  Close();
  if (OpenSdl(options, error, noDisplay)) return true;
  Close();
  return false;
}

void WindowSink::Close() {
  // Makes a second call harmless, such as the destructor's after an explicit Close().
  if (!sdlOn_) return;
  // Textures go before the renderer they belong to, and the renderer before its window; destroying
  // the renderer first would free its textures as well.
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (source_) SDL_DestroyTexture(source_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  enlarged_ = source_ = nullptr, renderer_ = nullptr, window_ = nullptr;
  enlargedW_ = enlargedH_ = 0;
  sdlOn_ = false;
  SDL_Quit();
}

void WindowSink::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    // Time is set going first, so a paused show can run on to its end. Without a session the close
    // is ignored.
    if (session_) session_->Time().Pause(false), session_->RequestEnd();  // as Esc, held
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
    // Nothing is drawn here. The wait ends after 100 ms at the latest, so a session that finishes
    // meanwhile is still noticed.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
      if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(e);
      // The schedule starts afresh, so the time spent minimised is not counted as overdue
      // refreshes.
      next = Clock::now();
      continue;
    }
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (session.Ending() && session.Time().Paused()) session.Time().Pause(false);  // Ctrl-C: go on to the end
    UpdateTitle();
    Draw();
    next += period;
    const auto now = Clock::now();
    // Late refreshes are dropped, not made up: if a pass takes 20 ms, the due time is already
    // past, becomes now, and the sleep returns at once. Without this a long stall would be
    // followed by a burst of draws.
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
  // From here on keys and the close no longer reach the session, which may be destroyed before the
  // window.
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
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

int RunWindowed(PortOptions& options, std::string& noDisplay) {
  // Declared first and so destroyed last: its Close() calls SDL_Quit, which has to come after the
  // audio sink and the session are gone.
  WindowSink window;
  std::string error;
  if (!window.Open(options, error, noDisplay)) {
    // With noDisplay set nothing is printed, as the caller may still render without a window; the
    // result is 1 either way.
    if (noDisplay.empty()) std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 1;
  }
  RealTime time(options.fps);
  SdlAudioSink audio;
  window.SetAudio(&audio);
  ScreenshotSink screenshots(options);
  Session session(options, {time, {&window, &screenshots}, &audio, true, true});
  const int status = session.Run();
  // 130 is the shell's usual status for a program ended by Ctrl-C: 128 plus signal number 2.
  return session.Interrupted() ? 130 : status;
}
