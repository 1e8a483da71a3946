// The sound layer's records as one state: their reset to a freshly loaded program, their save
// and their restore.
#include "pc/state_io.h"
#include "sound/sound.h"

void ResetSoundState() {
  ResetRecord(soundDriver);
  ResetMusicBuffers();
  orderPosition = 0;
  halfIndex = 0;
  tickInHalf = 190;
  musicOn = 0;
}

// channelScratch is the renderer's, rebuilt for every pattern before the show: left out.
void SaveSoundState(StateWriter& w) {
  StatePutRecord(w, soundDriver);
  StatePutRecord(w, patternBuffers);
  StatePutRecord(w, orderPosition);
  StatePutRecord(w, halfIndex);
  StatePutRecord(w, tickInHalf);
  StatePutRecord(w, musicOn.load());
}

bool RestoreSoundState(StateReader& r) {
  uint8_t on = 0;
  if (!StateGetRecord(r, soundDriver) || !StateGetRecord(r, patternBuffers) || !StateGetRecord(r, orderPosition) ||
      !StateGetRecord(r, halfIndex) || !StateGetRecord(r, tickInHalf) || !StateGetRecord(r, on))
    return false;
  if (orderPosition < 0 || orderPosition > 28 || halfIndex < 0 || halfIndex > 1 || tickInHalf < 0 || tickInHalf > 191)
    return StateFail(r);
  musicOn = on;
  return true;
}
