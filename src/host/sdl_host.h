// The window host: SDL2, real time. Only main.cpp and the window tests include this.
#pragma once

#include "host/host.h"

// The window alone, for tests: open it (false with noDisplay or error set), show the screen
// once (after the pending events), resize it, its X11 id (0 elsewhere), close it.
bool OpenWindow(const PortOptions& options, std::string& error, std::string& noDisplay);
void RefreshWindow();
void ResizeWindow(int w, int h);
unsigned long WindowSystemId();
void CloseWindow();

// noDisplay is set (and nothing shown) where no display exists; the caller may render instead.
int RunWindowed(PortOptions& options, std::string& noDisplay);
