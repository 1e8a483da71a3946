// Storage of the show's clocks (the tick that advances them is the show's).
#include "scenes/clocks.h"

ShowClocks showClocks;

void ResetShowClocks() {
  showClock = 0;
  sceneClock = 0;
  showPhase = 0;
}
