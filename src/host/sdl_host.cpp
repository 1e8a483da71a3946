#include "host/sdl_host.h"

#include <cstdio>

int RunWindowed(PortOptions&) {
  std::fprintf(stderr, "tavo: window host not built yet\n");
  return 1;
}
