// State of the stone-circle flight that lives between its frame-loop passes.
#pragma once

#include <cstdint>

constexpr int modeCueCount = 8;
extern const uint16_t modeCueTimes[modeCueCount];  // sceneClock ticks at which the stones' mode flips

struct Scene2Loop {
  uint8_t modeCueIndex;  // next mode cue, 0..8
  uint8_t flashPending;  // 1: a cue asked for a white flash not yet drawn
  int32_t flashCount;    // white frames already drawn in the running flash, 0..3
  double ringPhase;      // phase of ring 0's height wave; grows by pi/160 every pass
  bool frameDrawn;       // this pass drew a frame: present it and move the camera after it
};
extern Scene2Loop scene2Loop;
void ResetScene2Loop();  // all zero, as SetupScene2 leaves it
