// State of the title scene that lives between frames: the three plasma phases.
#pragma once

#include <cstdint>

// The show's names are references into the record; ResetTitleAnimation is its reset.
struct TitleAnimation {
  uint8_t phaseA;   // row offset of the plasma's per-row terms; wraps at 256
  uint32_t phaseB;  // column offset of the plasma; only its low 8 bits index the tables
  uint8_t phaseC;   // second plasma phase; wraps at 256
};
extern TitleAnimation titleAnimation;
inline constexpr auto& phaseA = titleAnimation.phaseA;
inline constexpr auto& phaseB = titleAnimation.phaseB;
inline constexpr auto& phaseC = titleAnimation.phaseC;
