// The window host: SDL2, real time. Only main.cpp includes this.
#pragma once

#include "host/host.h"

// noDisplay is set (and nothing shown) where no display exists; the caller may render instead.
int RunWindowed(PortOptions& options, std::string& noDisplay);
