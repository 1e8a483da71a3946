// Storage of the show's clocks (the tick that advances them is the show's), and the one
// reset of every scene record.
#include "scenes/clocks.h"

#include "scenes/scenes.h"
#include "scenes/stone_circle.h"
#include "scenes/title.h"

ShowClocks showClocks;

void ResetShowClocks() {
  showClock = 0;
  sceneClock = 0;
  showPhase = 0;
}

void ResetScenes() {
  ResetShowClocks();
  ResetSinCosTables();
  ResetTitleAnimation();
  ResetScene2Loop();
  ResetScene3();
  ResetScene4();
  ResetScene6();
}
