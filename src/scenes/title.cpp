// Scene 1, the title: a plasma-lit, plasma-bent relief column with three glowing text lines
// growing in, fading to white at the end. Preparation once at start-up, then one frame per call;
// pacing and presentation belong to the timeline.
#include "pc/state_io.h"
#include <cstdlib>

#include "effects2d/effects2d.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"
#include "scenes/title.h"

TitleAnimation titleAnimation;

namespace {
constexpr int stride = screenWidth;

// Four-neighbour average in place over columns x0..x1 (outer) and rows 1..398 (inner): visited
// neighbours already hold their new values.
void SmoothInPlace(uint8_t* image, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) {
    for (int y = 1; y <= 398; ++y) {
      uint8_t* p = image + y * stride + x;
      p[0] = static_cast<uint8_t>((p[-1] + p[1] + p[-stride] + p[stride]) / 4);
    }
  }
}

// Cloud texture 0..99 in columns 0..529, rows 0..398; row 399 is left as it was (zero).
void BuildReliefTexture() {
  for (int y = 0; y <= 398; ++y)
    for (int x = 0; x <= 529; ++x) workBufferA[y * stride + x] = static_cast<uint8_t>(Random(100));
  for (int pass = 0; pass < 13; ++pass) SmoothInPlace(workBufferA, 1, 528);
}

// The ramp is built in the RAM table, sampled onto the DAC, extended towards white through
// DAC reads, and the RAM table is finally replaced by what the DAC holds.
void BuildTitlePalette() {
  for (int k = 0; k < 256; ++k) {
    uint8_t r, g, b;
    WarmRampEntry(k, r, g, b);
    SetPaletteEntry(k, r, g, b);
  }
  for (int i = 0; i < 64; ++i) SetDacEntry(i, palette[4 * i][0], palette[4 * i][1], palette[4 * i][2]);
  for (int i = 64; i < 128; ++i) {
    uint8_t rgb[3];
    GetDacEntry(i - 1, rgb[0], rgb[1], rgb[2]);
    for (uint8_t& c : rgb)
      if (c < 63) ++c;
    SetDacEntry(i, rgb[0], rgb[1], rgb[2]);
  }
  for (int i = 128; i < 256; ++i) SetDacEntry(i, 63, 63, 63);
  for (int i = 0; i < 256; ++i) CopyDacEntryToPalette(i);
}

void DrawTitleLines() {
  DrawText640(workBufferB, 75, 30, MakeShortString("Quelby"), 3, 10, 150);
  DrawText640(workBufferB, 80, 55, MakeShortString("Nimbu"), 3, 10, 150);
  DrawText640(workBufferB, 72, 80, MakeShortString("2 0 0 0"), 3, 10, 150);
  for (int pass = 0; pass < 9; ++pass) SmoothInPlace(workBufferB, 1, 638);
}

// From tick 951 every DAC entry is its palette colour raised towards white; the RAM table stays.
void FadeTitleToWhite(int32_t clock) {
  if (clock <= 950) return;
  const int w = (clock - 950) / 4;
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = AtMost(palette[i][c] + w, 63);
    SetDacEntry(i, rgb[0], rgb[1], rgb[2]);
  }
}

// Height field 0..254 in rows 5..190, columns 235..405 of workBufferC.
void DrawPlasma() {
  const uint8_t b8 = static_cast<uint8_t>(phaseB);
  for (int y = 5; y <= 190; ++y) {
    const uint8_t row = static_cast<uint8_t>(y + phaseA);
    const int a = sinTab[row] + cosTab[b8];
    const int b = cosTab[row] + sinTab[phaseC];
    uint8_t* out = workBufferC + y * stride;
    for (int x = 235; x <= 405; ++x) {
      const uint8_t c = static_cast<uint8_t>(cosTab[static_cast<uint8_t>(x + b8 + phaseC)] +
                                             cosTab[static_cast<uint8_t>(x + y)] + a);
      const uint8_t d = static_cast<uint8_t>(sinTab[static_cast<uint8_t>(x)] + b);
      out[x] = static_cast<uint8_t>((sinTab[d] + cosTab[c]) / 2);
    }
  }
}

void AdvancePhases() {
  phaseA = static_cast<uint8_t>(phaseA + Random(3) + 8);
  phaseC = static_cast<uint8_t>(phaseC + Random(2) + 2);
  phaseB += static_cast<uint32_t>(Random(4) + 4);
}

// The texture seen through the plasma: displaced by its slopes, lit by its height, darker
// away from column 320, each row doubled. Rows 4 and 191 of the plasma are never written (0).
// A row in three passes: offsets and lighting vectorize, only the texture fetch between
// them is one load at a time.
void DrawRelief(int dark) {
  constexpr int left = 240, width = 161;  // columns 240..400
  const uint8_t* P = workBufferC;
  int32_t offset[width];
  uint8_t texel[width];
  for (int y = 5; y <= 190; ++y) {
    const uint8_t* const here = P + y * stride + left;
    for (int i = 0; i < width; ++i) {
      const int dy = (here[i + stride] - here[i - stride]) >> 1;  // arithmetic: -3 gives -2
      const int dx = here[i + 1] - here[i - 1];
      offset[i] = (y + 8 + dy) * stride + left + i + dx;
    }
    for (int i = 0; i < width; ++i) texel[i] = workBufferA[offset[i]];
    uint8_t* const upper = frameBuffer + 2 * y * stride + left;
    for (int i = 0; i < width; ++i) {
      int v = texel[i] + here[i] / 8 - std::abs(left + i - 320) + dark;
      v = v < 0 ? 0 : (v > 255 ? 255 : v);
      upper[i] = static_cast<uint8_t>(v);
      upper[i + stride] = static_cast<uint8_t>(v);
    }
  }
}

// One title line grows in over the 150 ticks before its K; earlier lines are kept at full
// strength. Compositing is by maximum, so the text never darkens the relief.
void DrawTitleText(int32_t clock) {
  if (clock <= 200) return;
  int fullTo = 0, bandFrom = 89, bandTo = 157, K = 400;  // fullTo 0: no rows shown fully
  if (clock >= 784) {
    fullTo = 219, bandFrom = 219, bandTo = 280, K = 984;
  } else if (clock >= 492) {
    fullTo = 157, bandFrom = 157, bandTo = 219, K = 692;
  }
  // Row by row (pixels are independent; a row in both ranges gets the full step first), with
  // selects instead of branches so the rows vectorize.
  for (int y = 90; y <= fullTo; ++y) {
    uint8_t* const out = frameBuffer + y * stride;
    const uint8_t* const text = workBufferB + y * stride;
    for (int x = 210; x <= 420; ++x) out[x] = out[x] < text[x] ? text[x] : out[x];
  }
  for (int y = bandFrom; y <= bandTo; ++y) {
    uint8_t* const out = frameBuffer + y * stride;
    const uint8_t* const text = workBufferB + y * stride;
    for (int x = 210; x <= 420; ++x) {
      const int t = text[x];
      const int rising = t - (K - clock);
      const int v = rising < t ? rising : t;  // t = 0 gives v <= 0: never wins
      out[x] = static_cast<uint8_t>(v > out[x] ? v : out[x]);  // negative v never wins
    }
  }
}
}  // namespace

void PrepareTitle() {
  BuildReliefTexture();
  BuildTitlePalette();
  FillBytes(frameBuffer, screenBytes, 0);
  DrawTitleLines();
}

void ResetTitleAnimation() { ResetRecord(titleAnimation); }

void DrawTitleFrame() {
  FadeTitleToWhite(sceneClock);
  const int32_t clock = sceneClock;
  const int dark = static_cast<int16_t>(clock - 100 < 0 ? clock - 100 : 0);
  DrawPlasma();
  AdvancePhases();
  DrawRelief(dark);
  DrawTitleText(sceneClock);
}
