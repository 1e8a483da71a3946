// The scenes' records as one state: their reset to power-on, their save and their restore.
#include "pc/state_io.h"
#include "scenes/clocks.h"
#include "scenes/scenes.h"
#include "scenes/stone_circle.h"
#include "scenes/title.h"

void ResetScenes() {
  ResetShowClocks();
  ResetSinCosTables();
  ResetTitleAnimation();
  ResetScene2Loop();
  ResetScene3();
  ResetScene4();
  ResetScene6();
}

// RestoreScenesState reads these records back in exactly this order, so a record added, dropped or
// moved here needs the same change there.
void SaveScenesState(StateWriter& w) {
  StatePutRecord(w, showClock.load());
  StatePutRecord(w, sceneClock.load());
  StatePutRecord(w, showPhase);
  StatePutRecord(w, sinCosTables);
  StatePutRecord(w, titleAnimation);
  StatePutRecord(w, scene2Loop);
  StatePutRecord(w, scene3State);
  StatePutRecord(w, scene4State);
  StatePutRecord(w, scene6State);
}

bool RestoreScenesState(StateReader& r) {
  int32_t show = 0, scene = 0;
  if (!StateGetRecord(r, show) || !StateGetRecord(r, scene) || !StateGetRecord(r, showPhase) ||
      !StateGetRecord(r, sinCosTables) || !StateGetRecord(r, titleAnimation) || !StateGetRecord(r, scene2Loop) ||
      !StateGetRecord(r, scene3State) || !StateGetRecord(r, scene4State) || !StateGetRecord(r, scene6State))
    return false;
  // Both limits are inclusive: phase 6 passes and 7 is refused, and a modeCueIndex equal to
  // modeCueCount is still accepted.
  if (showPhase > 6 || scene2Loop.modeCueIndex > modeCueCount) return StateFail(r);
  // The clocks are read into locals and stored only here, so a restore that returns false has not
  // changed either of them.
  showClock = show;
  sceneClock = scene;
  return true;
}
