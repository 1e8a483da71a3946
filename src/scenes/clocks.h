// The show's clocks and running scene: written by the show's tick and timeline, read by the
// scenes. Lives here, under the show, so that scenes read them without knowing the show.
#pragma once

#include <atomic>
#include <cstdint>

// Written by the tick, read by busy-waits in the main flow: atomic so every read is fresh.
// The show's names are references into the record.
struct ShowClocks {
  std::atomic<int32_t> showClock{0};   // ticks since the show began; zeroed once, before the title
  std::atomic<int32_t> sceneClock{0};  // ticks since the running scene began
  uint8_t showPhase = 0;               // running scene 1..6; 0 during start-up
};
extern ShowClocks showClocks;
inline constexpr auto& showClock = showClocks.showClock;
inline constexpr auto& sceneClock = showClocks.sceneClock;
inline constexpr auto& showPhase = showClocks.showPhase;
void ResetShowClocks();  // both clocks 0, start-up phase
