// The page's kept states: each held as its differences from the first state packed (the base),
// so the song prerendered once and the memory a scene leaves alone are held once. No files.
#pragma once

#include "host/session/session.h"

extern const StateStore pageStateStore;
size_t PageStateBaseBytes();  // the base's size; 0 before the first state
