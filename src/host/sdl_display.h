// The window host's display connection: which SDL video driver is tried (the one the
// environment names, so a dead X server is not mistaken for "no driver" after a noisy probe
// of the others), why none opens, and a lost X connection ended without Xlib's exit().
#pragma once

#include <string>

// Starts SDL's video and events; false with the cause in noDisplay ("cannot open the X
// display ':9'", "no display (...)") where there is nothing to show a window on.
bool OpenSdlDisplay(std::string& noDisplay);
