// The window host's display connection: which SDL video driver is tried (the one the
// environment names, so a dead X server is not mistaken for "no driver" after a noisy probe
// of the others), why none opens, and a lost X connection ended without Xlib's exit().
#pragma once

#include <string>

// Before SDL_Init: where only DISPLAY is set (and SDL_VIDEODRIVER is not), X11 alone.
void PreferTheNamedDisplay();
// After a failed SDL_Init: the cause, e.g. "cannot open the X display ':9'".
std::string NoDisplayCause();
// After SDL_Init: where SDL's X11 driver loaded libX11, a lost connection says so in one line
// and ends the program at once (status 1); elsewhere nothing.
void HandleLostDisplay();
