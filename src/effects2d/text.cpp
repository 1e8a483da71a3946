// Scaled text drawing from font8x16 into byte buffers of stride 640 or 320. Sets pixels only;
// the glow around text is the caller's business.
#include "effects2d/effects2d.h"

namespace {

void DrawText(uint8_t* target, int stride, uint16_t x, uint16_t y, ShortString text,
              uint8_t scale, uint8_t advance, uint8_t colour) {
  // text is taken by value: the local copy the drawing works from.
  for (int p = 0; p < text.length; ++p) {
    const int code = static_cast<uint8_t>(text.chars[p]);
    // Codes outside the font draw nothing but keep their cell (our choice; the show has none).
    if (code >= fontFirstCode && code <= fontLastCode) {
      const uint8_t* glyph = &font8x16[(code - fontFirstCode) * fontGlyphBytes];
      for (int r = 0; r < fontGlyphBytes; ++r) {
        for (int n = 0; n < 8; ++n) {
          if (((glyph[r] >> n) & 1) == 0) continue;
          const int c = 7 - n;
          const int top = (y + r) * scale;
          const int left = (x + c) * scale;
          for (int j = 0; j < scale; ++j) {
            uint8_t* row = target + (top + j) * stride + left;
            for (int i = 0; i < scale; ++i) row[i] = colour;
          }
        }
      }
    }
    x = static_cast<uint16_t>(x + advance);  // 16-bit, as the coordinate type
  }
}

}  // namespace

void DrawText640(uint8_t* target, uint16_t x, uint16_t y, const ShortString& text, uint8_t scale,
                 uint8_t advance, uint8_t colour) {
  DrawText(target, 640, x, y, text, scale, advance, colour);
}

void DrawText320(uint8_t* target, uint16_t x, uint16_t y, const ShortString& text, uint8_t scale,
                 uint8_t advance, uint8_t colour) {
  DrawText(target, 320, x, y, text, scale, advance, colour);
}
