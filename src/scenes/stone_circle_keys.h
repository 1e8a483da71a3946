// Camera key table of the flight through the stone circle: camera-to-world matrices and the
// sceneClock ticks at which the camera reaches them.
#pragma once

#include <cstdint>

#include "engine3d/engine3d.h"

constexpr int stoneCircleKeyCount = 21;
extern const Matrix4 (&stoneCircleKeyMatrices)[stoneCircleKeyCount];  // rows right, up, forward, position
extern const uint16_t stoneCircleKeyTimes[stoneCircleKeyCount];    // 0 .. 3350, strictly increasing
