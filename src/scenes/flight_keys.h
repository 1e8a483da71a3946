// Camera key tables of the lettering flight (scene 3) and the picture flight (scene 4):
// camera-to-world matrices with their sceneClock times, strictly increasing.
#pragma once

#include <cstdint>

#include "engine3d/engine3d.h"

constexpr int scene3KeyCount = 14;
extern const Matrix4 (&scene3KeyMatrices)[scene3KeyCount];  // as flown; last key ends the scene
extern const uint16_t scene3KeyTimes[scene3KeyCount];    // ticks 0..1525

constexpr int scene4KeyCount = 18;
extern const Matrix4 (&scene4KeyMatrices)[scene4KeyCount];  // as stored, before the Z shift
extern const uint16_t scene4KeyTimes[scene4KeyCount];    // ticks 0..1975
