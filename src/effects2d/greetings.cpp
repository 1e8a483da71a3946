// The greeting lines: their glow images, built once at start-up, stamped onto the relief
// canvas workBufferA on a 48-tick timetable. How the canvas is shown is the scene's business.
#include "effects2d/effects2d.h"
#include "platform/machine.h"

#include <cstring>

GreetingState greetingState;

void ResetGreetings() { std::memset(&greetingState, 0, sizeof greetingState); }

namespace {

constexpr auto& glowWork1 = greetingState.glowWork1;
constexpr auto& glowWork2 = greetingState.glowWork2;

// Interior pixels of target = sum of the four neighbours in source >> 2 (own value not counted).
void Spread(uint8_t* target, const uint8_t* source) {
  for (int y = 1; y <= greetingHeight - 2; ++y) {
    for (int x = 1; x <= greetingWidth - 2; ++x) {
      const uint8_t* p = source + y * greetingWidth + x;
      target[y * greetingWidth + x] =
          static_cast<uint8_t>((p[-1] + p[1] + p[-greetingWidth] + p[greetingWidth]) >> 2);
    }
  }
}

void Threshold(uint8_t* image) {
  for (int y = 1; y <= greetingHeight - 2; ++y)
    for (int x = 1; x <= greetingWidth - 2; ++x)
      if (image[y * greetingWidth + x] > 0) image[y * greetingWidth + x] = 64;
}

void Soften() {
  std::memcpy(glowWork2, glowWork1, greetingBytes);
  std::memset(glowWork1, 0, greetingBytes);
  Spread(glowWork1, glowWork2);
}

void BuildGreetingImage(int k) {
  const GreetingEntry& entry = greetingList[k];
  uint8_t* image = greetingImages[k];
  std::memset(image, 0, greetingBytes);
  DrawText320(image, 1, 0, MakeShortString(std::string_view(entry.chars, entry.length)),
              entry.scale, entry.advance, 64);
  Spread(glowWork1, image);  // reads the fresh text, not W1
  Threshold(glowWork1);
  Soften();
  Soften();
  std::memcpy(image, glowWork1, greetingBytes);
}

}  // namespace

void BuildGreetingImages() {
  std::memset(glowWork1, 0, greetingBytes);
  for (int k = 0; k < greetingCount; ++k) BuildGreetingImage(k);
}

void StampGreeting(uint8_t k) {
  const GreetingEntry& entry = greetingList[k];
  const int right = entry.x + 319 < 639 ? entry.x + 319 : 639;  // cut, never wrap into the next row
  for (int r = 0; r < greetingHeight; ++r) {
    const uint8_t* source = greetingImages[k] + r * greetingWidth;
    uint8_t* canvas = workBufferA + (entry.y + r) * screenWidth;
    for (int c = entry.x; c <= right; ++c)
      if (source[c - entry.x] > canvas[c]) canvas[c] = source[c - entry.x];
  }
}

bool GreetingReleaseStep(int32_t clock) {
  const int32_t q = clock / 48;
  if (greetingsShown >= q) return false;
  ++greetingsShown;
  if (greetingNext < 23) {
    StampGreeting(greetingNext);
  } else if (greetingNext < 29) {
    StampGreeting(23);
  }
  ++greetingNext;
  return true;
}
