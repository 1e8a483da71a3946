// Scene 6, the greetings: an interference plasma band refracted through the greetings relief
// canvas in workBufferA, flashes on each greeting period and the closing fade to black.
// The canvas contents and the release timetable belong to the greetings; this file only
// reads the canvas, sinks it and reacts to the period boundary.
#include "pc/state_io.h"
#include <bit>
#include <cstdint>
#include <cstring>

#include "effects2d/effects2d.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

Scene6State scene6State;

void ResetScene6() { ResetRecord(scene6State); }

// Every second warm ramp step, up to the brightest and back down, so wrapped values stay smooth.
void GreetingColours(uint8_t rgb[256][3]) {
  for (int i = 0; i < 128; ++i) {
    WarmRampEntry(2 * i, rgb[i][0], rgb[i][1], rgb[i][2]);
    for (int c = 0; c < 3; ++c) rgb[255 - i][c] = rgb[i][c];
  }
}

namespace {
constexpr int bandTop = 99;
constexpr int bandBottom = 299;  // inclusive
constexpr int flashWidth = 630;  // the ten rightmost columns are never flashed
constexpr int fadeStart = 1488;

int Sin8(int32_t n) { return sinTab[n & 0xFF]; }
int Cos8(int32_t n) { return cosTab[n & 0xFF]; }

void BuildMirroredPalette() {
  uint8_t rgb[256][3];
  GreetingColours(rgb);
  for (int i = 0; i < 128; ++i) SetDacEntry(i, rgb[i][0], rgb[i][1], rgb[i][2]);
  for (int i = 0; i < 128; ++i) SetDacEntry(255 - i, rgb[255 - i][0], rgb[255 - i][1], rgb[255 - i][2]);
  for (int i = 0; i < 256; ++i) CopyDacEntryToPalette(i);
}
}  // namespace

void SetupScene6() {
  showPhase = 6;
  plasmaPhase3 = 95;
  plasmaPhase1 = 0;
  plasmaPhase2 = 445;
  plasmaPhase4 = 70;
  FillBytes(frameBuffer, screenBytes, 0);
  FillBytes(workBufferA, screenBytes, 0);
  FillBytes(workBufferB, screenBytes, 0);
  FillBytes(workBufferC, screenBytes, 0);
  BuildMirroredPalette();
  flashPending = 0;
}

void DrawPlasmaBand() {
  const int32_t p1 = plasmaPhase1, p2 = plasmaPhase2, p3 = plasmaPhase3, p4 = plasmaPhase4;
  // Only bits 3..10 are kept, so 16-bit wrap-around sums are exact. The column terms are
  // the same on every row; the row-and-column terms read a tiled table from the row's phase.
  uint16_t columnK[screenWidth], columnM[screenWidth];
  for (int32_t x = 0; x < screenWidth; ++x) {
    columnK[x] = static_cast<uint16_t>(-Sin8(x + p3 + p2) - x);
    columnM[x] = static_cast<uint16_t>(x - Cos8(x + p1 + p3));
  }
  uint8_t sinRun[256 + screenWidth], cosRun[256 + screenWidth];
  for (int32_t i = 0; i < 256 + screenWidth; ++i) {
    sinRun[i] = static_cast<uint8_t>(Sin8(i));
    cosRun[i] = static_cast<uint8_t>(Cos8(i));
  }
  for (int32_t y = bandTop; y <= bandBottom; ++y) {
    const int32_t r1 = y + Cos8(p4) + Cos8(y + p1 + p2) - Sin8(p4 + p2) - Cos8(y + p2);
    const int32_t r2 = Sin8(y + p4 + p1) - Sin8(p4 + p1) + Sin8(p4 + p3) + Cos8(p3) - y;
    const uint16_t k1 = static_cast<uint16_t>(r1), m2 = static_cast<uint16_t>(r2);
    const uint8_t* const sinXY = sinRun + ((y + p3) & 0xFF);  // Sin8(x + y + p3) at [x]
    const uint8_t* const cosXY = cosRun + ((y + p2) & 0xFF);  // Cos8(x + y + p2) at [x]
    uint8_t* row = frameBuffer + y * screenWidth;
    for (int32_t x = 0; x < screenWidth; ++x) {
      const uint16_t k = static_cast<uint16_t>(k1 + columnK[x] + sinXY[x]);
      const uint16_t m = static_cast<uint16_t>(m2 + columnM[x] + cosXY[x]);
      row[x] = static_cast<uint8_t>((k | m) >> 3);  // bits 3..10
    }
  }
}

void AdvancePlasmaPhases() {
  plasmaPhase1 += 3;
  plasmaPhase2 += 2;
  plasmaPhase3 = static_cast<uint8_t>(plasmaPhase3 + 1);
  // The four draws in this order, each whatever the others gave.
  if (Random(5) == 0) plasmaPhase1 += 1;
  if (Random(5) == 0) plasmaPhase2 += 1;
  if (Random(5) == 0) plasmaPhase3 = static_cast<uint8_t>(plasmaPhase3 + 1);
  if (Random(2) == 0) plasmaPhase4 = static_cast<uint8_t>(plasmaPhase4 + 1);
}

namespace {

constexpr int canvasLeft = 80, canvasRight = 560, canvasTop = 100, canvasBottom = 298;
constexpr int canvasColumns = canvasRight - canvasLeft + 1;
constexpr int canvasWords = (canvasBottom - canvasTop + 64) / 64;  // 64 rows a word
using CanvasMarks = uint64_t[canvasColumns][canvasWords];

// Marks the canvas pixels that are not 0, column by column: bit (y - top) % 64 of word
// (y - top) / 64. Read row by row, 8 bytes at a time: most of the canvas is empty.
void MarkCanvas(const uint8_t* g, CanvasMarks& marks) {
  std::memset(marks, 0, sizeof marks);
  for (int y = canvasTop; y <= canvasBottom; ++y) {
    const uint64_t bit = uint64_t{1} << ((y - canvasTop) % 64);
    const int word = (y - canvasTop) / 64;
    const uint8_t* row = g + y * screenWidth;
    for (int x = canvasLeft; x <= canvasRight; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, row + x, 8);  // the row goes on past the canvas: in bounds
      if (eight == 0) continue;
      const int end = x + 8 <= canvasRight + 1 ? x + 8 : canvasRight + 1;
      for (int c = x; c < end; ++c)
        if (row[c] != 0) marks[c - canvasLeft][word] |= bit;
    }
  }
}

}  // namespace

// Column by column, top to bottom, in place on both images: the left and upper neighbours
// already hold this frame's values when they are read. Pixels of height 0 are skipped; a
// height changes only at its own visit, so it can be looked up before the walk.
void RefractThroughCanvas() {
  uint8_t* const g = workBufferA;
  static CanvasMarks marks;  // scratch, rebuilt every call
  MarkCanvas(g, marks);
  for (int x = canvasLeft; x <= canvasRight; ++x) {
    for (int word = 0; word < canvasWords; ++word) {
      for (uint64_t bits = marks[x - canvasLeft][word]; bits != 0; bits &= bits - 1) {
        const int y = canvasTop + word * 64 + std::countr_zero(bits);
        const int at = y * screenWidth + x;
        const int dx = g[at + 1] - g[at - 1];
        const int dy = g[at + screenWidth] - g[at - screenWidth];
        // A purely horizontal or vertical slope leaves the plasma as it is.
        if (dx != 0 && dy != 0)
          frameBuffer[at] = static_cast<uint8_t>(frameBuffer[at + dy * screenWidth + dx] - g[at]);
        g[at] = static_cast<uint8_t>(g[at] - 1);
      }
    }
  }
}

void FadeOutPalette() {
  const int32_t clock = sceneClock;
  if (clock <= fadeStart) return;
  const int v = (clock - fadeStart) >> 1;
  for (int i = 0; i < 256; ++i) {
    uint8_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = LessFloored(palette[i][k], v);
    SetDacEntry(i, c[0], c[1], c[2]);
  }
}

void FlashBand() {
  if (!flashPending) return;
  flashPending = 0;
  for (int y = bandTop; y <= bandBottom; ++y) {
    uint8_t* row = frameBuffer + y * screenWidth;
    for (int x = 0; x < flashWidth; ++x) row[x] = static_cast<uint8_t>(row[x] + 100);  // wraps
  }
}

void DrawScene6Frame() {
  DrawPlasmaBand();
  AdvancePlasmaPhases();
  RefractThroughCanvas();
  if (GreetingReleaseStep(sceneClock)) flashPending = 1;
  FadeOutPalette();
  FlashBand();
}
