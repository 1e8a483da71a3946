// The window host's display connection: the video driver the environment names, the cause
// when no display opens, and what a lost X connection does.
#include "host/sdl_display.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/message_text.h"

namespace {
bool Unset(const char* name) {
  const char* v = std::getenv(name);
  return !v || !*v;
}

// Xlib's own handler calls exit(), running static destructors while the show, tick and audio
// threads still run. Ours says so in one line and ends at once; nothing is left to save.
int OnDisplayLost(void*) {
  static const char line[] = "tavo: lost the connection to the display; the show ends\n";
  ssize_t ignored = write(STDERR_FILENO, line, sizeof line - 1);
  (void)ignored;
  _exit(1);
}

// SDL loads libX11 itself; its handler is set through the library already loaded, if any.
void HandleLostDisplay() {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(OnDisplayLost);
  dlclose(x11);
}
}  // namespace

bool OpenSdlDisplay(std::string& noDisplay) {
  if (Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) {
    noDisplay = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C is ours: it ends the show properly
  const bool x11Only = Unset("WAYLAND_DISPLAY") && Unset("SDL_VIDEODRIVER");
  if (x11Only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    noDisplay = x11Only ? "cannot open the X display " + Quoted(std::getenv("DISPLAY"))
                        : std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    noDisplay = "no display (SDL's video driver is " + Quoted(driver ? driver : "none") + ")";
    return false;
  }
  if (std::strcmp(driver, "x11") == 0) HandleLostDisplay();
  return true;
}
