// The light-spot sprite and its additive stamp. The spot dims with the squared distance
// from the camera; row 0 and column 0 of the frame are never touched.
#include "engine3d/engine3d.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/runtime.h"

FlareTable flareTable;

void ResetFlareTable() { std::memset(&flareTable, 0, sizeof flareTable); }

void BuildFlareSprite() {
  constexpr double rimRadius = 10.770329614269007;  // sqrt(116)
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) {
      // Horizontal distance counts three quarters: the mode's pixels are not square.
      const Real dr = 16 - r, dc = 16 - c;
      const Real d = SquareRoot(dr * dr + 0.75_real * (dc * dc));
      int32_t v = RoundNearest(rimRadius - d);
      if (v > 10) v = 2 * v;
      flareSprite[r][c] = static_cast<uint8_t>(v > 0 ? v : 0);
    }
  }
}

void StampFlare(int32_t cx, int32_t cy, int32_t distSq) {
  if (distSq <= 0) return;
  const int32_t dim = static_cast<int32_t>(static_cast<uint32_t>(distSq) >> 24);
  // Each pixel is touched once, so rows may go in any order: row by row, clipped once.
  const int32_t left = cx - 15 > 1 ? cx - 15 : 1, right = cx + 16 < screenWidth - 1 ? cx + 16 : screenWidth - 1;
  const int32_t top = cy - 15 > 1 ? cy - 15 : 1, bottom = cy + 16 < screenHeight - 1 ? cy + 16 : screenHeight - 1;
  for (int32_t py = top; py <= bottom; ++py) {
    const uint8_t* const sprite = flareSprite[py - cy + 15];
    uint8_t* const row = frameBuffer + py * screenWidth;
    for (int32_t px = left; px <= right; ++px) {
      const int32_t v = sprite[px - cx + 15] - dim;
      row[px] = static_cast<uint8_t>(row[px] + (v > 0 ? v : 0));  // wraps
    }
  }
}
