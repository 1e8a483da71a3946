// The window host: SDL2, real time. Only main.cpp includes this.
#pragma once

#include "host/host.h"

int RunWindowed(PortOptions& options);
