// The window host's display connection: the video driver the environment names, the cause
// when no display opens, and what a lost X connection does.
#include "host/window/sdl_display.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/files/message_text.h"

namespace {
bool Unset(const char* name) {
  const char* v = std::getenv(name);
  return !v || !*v;
}

bool OnlyX11() { return Unset("WAYLAND_DISPLAY") && Unset("SDL_VIDEODRIVER") && !Unset("DISPLAY"); }

// Xlib's own handler calls exit(), running static destructors while the show, tick and audio
// threads still run. Ours says so in one line and ends at once; nothing is left to save.
int OnDisplayLost(void*) {
  static const char line[] = "tavo: lost the connection to the display; the show ends\n";
  ssize_t ignored = write(STDERR_FILENO, line, sizeof line - 1);
  (void)ignored;
  _exit(1);
}
}  // namespace

void PreferTheNamedDisplay() {
  if (OnlyX11()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

std::string NoDisplayCause() {
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (OnlyX11() || (named && std::strcmp(named, "x11") == 0 && !Unset("DISPLAY"))) return "cannot open the X display " + Quoted(std::getenv("DISPLAY"));
  return std::string("no display (") + SDL_GetError() + ")";
}

// SDL loads libX11 itself; the handler is set through the library already loaded, if any.
void HandleLostDisplay() {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(OnDisplayLost);
  dlclose(x11);
}
