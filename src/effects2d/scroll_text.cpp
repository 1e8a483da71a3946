// The word-by-word scroll text typed into the top strip of workBufferB and laid over the frame.
// Knows the strip and the scene clock, not the 3D scene it runs in.
#include "effects2d/effects2d.h"
#include "platform/machine.h"

const uint16_t scrollWordTimes[scrollTimeCount] = {
    0,    48,   96,   192,  320,  400,  416,  576,  688,  752,  800,  912,  944,
    992,  1040, 1088, 1120, 1264, 1296, 1376, 1456, 1520, 1632, 1648, 1664, 1792,
    1952, 1968, 2064, 2112, 2128, 2240, 2256, 2304, 2320, 2448, 2464, 2480, 2496,
    2512, 2528, 2656, 2672, 2784, 2944, 3040, 3056, 3104, 3184, 3232};

ScrollTextState scrollTextState;

void ResetScrollText() { scrollTextState = ScrollTextState{}; }

namespace {

// Position (1-based) where word k starts: 1 for word 0, else the k-th space.
int WordStart(int k) {
  int spaces = 0;
  int i = 0;
  while (true) {
    ++i;
    if (scrollText.chars[i - 1] == ' ') ++spaces;
    if (spaces >= k || i >= scrollText.length) return i;
  }
}

// First position after s holding a space; the field's padding closes the last word.
int WordEnd(int s) {
  int e = s + 1;
  while (e < 255 && scrollText.chars[e - 1] != ' ') ++e;
  return e;
}

// In place, top to bottom and left to right: left and upper neighbours are already new.
void BlurStrip(uint8_t* strip) {
  for (int y = 1; y <= 33; ++y) {
    for (int x = 1; x <= 638; ++x) {
      uint8_t* p = strip + y * 640 + x;
      p[0] = static_cast<uint8_t>((p[-1] + p[1] + p[-640] + p[640]) >> 2);
    }
  }
}

void DecayAndOverlay() {
  for (int i = 0; i < scrollStripRows * 640; ++i) {
    uint8_t v = workBufferB[i];
    v = v > 1 ? static_cast<uint8_t>(v - 2) : 0;
    workBufferB[i] = v;
    frameBuffer[i] |= v;  // unconditional: or-ing 0 changes nothing, and the loop vectorizes
  }
}

}  // namespace

void ScrollTextAddWord(uint8_t* strip) {
  if (scrollWordCount >= scrollWordLimit) return;
  const int s = WordStart(scrollWordCount);
  const int e = WordEnd(s);
  // A word that would run past column 31 starts again one font pixel from the left.
  const int x = (s % 32) > (e % 32) ? 1 : (s % 32) * 10;
  DrawText640(strip, static_cast<uint16_t>(x), 1, SubString(scrollText, s, e - s), 2, 10, 50);
  BlurStrip(strip);
  ++scrollWordCount;
}

void ScrollTextFrame(int32_t clock) {
  if (scrollTimeIndex < scrollTimeCount && clock > scrollWordTimes[scrollTimeIndex]) {
    ScrollTextAddWord(workBufferB);
    ++scrollTimeIndex;
  }
  DecayAndOverlay();
}
