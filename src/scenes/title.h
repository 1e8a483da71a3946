// State of the title scene that lives between frames: the three plasma phases.
#pragma once

#include <cstdint>

extern uint8_t phaseA;   // row offset of the plasma's per-row terms; wraps at 256
extern uint32_t phaseB;  // column offset of the plasma; only its low 8 bits index the tables
extern uint8_t phaseC;   // second plasma phase; wraps at 256
