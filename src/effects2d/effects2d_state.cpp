// The effects' records as one state: their reset to power-on, their save and their restore.
#include "effects2d/effects2d.h"
#include "pc/state_io.h"

void ResetEffects2d() {
  ResetScrollText();
  ResetGreetings();
  ResetPicture();
}

void SaveEffects2dState(StateWriter& w) {
  StatePutRecord(w, scrollTextState);
  StatePutRecord(w, greetingState);
  StatePutRecord(w, pictureState);
}

// Every counter here is bounded where it is used: any value is safe to restore.
bool RestoreEffects2dState(StateReader& r) {
  return StateGetRecord(r, scrollTextState) && StateGetRecord(r, greetingState) && StateGetRecord(r, pictureState);
}
