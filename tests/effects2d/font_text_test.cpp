// The font's given glyphs and metrics, and scaled text drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects2d/effects2d.h"

namespace {

// Each glyph takes 16 bytes, one a row, starting from the space, so 'A' (65) begins at byte 528. A
// code below 32 would index before the table.
const uint8_t* Glyph(char c) { return &font8x16[(c - 32) * 16]; }

// A blank glyph returns false and leaves top at 16 and bottom at -1, an empty range.
bool RowsUsed(char c, int& top, int& bottom) {
  top = 16;
  bottom = -1;
  for (int r = 0; r < 16; ++r)
    if (Glyph(c)[r] != 0) {
      if (top == 16) top = r;
      bottom = r;
    }
  return bottom >= 0;
}

TEST(Font, GivenGlyphsByteForByte) {
  const struct {
    char c;
    uint8_t rows[16];
  } cases[] = {
      {'A', {0x00, 0x00, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0xc6, 0, 0, 0, 0}},
      {'M', {0x00, 0x00, 0xc6, 0xee, 0xfe, 0xfe, 0xd6, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0, 0, 0, 0}},
      {'a', {0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0x0c, 0x7c, 0xcc, 0xcc, 0xcc, 0x76, 0, 0, 0, 0}},
  };
  for (const auto& k : cases)
    for (int r = 0; r < 16; ++r) EXPECT_EQ(Glyph(k.c)[r], k.rows[r]) << k.c << " row " << r;
}

TEST(Font, Metrics) {
  for (int code = 32; code <= 122; ++code) {
    const char c = static_cast<char>(code);
    EXPECT_EQ(Glyph(c)[15], 0) << c;
    const bool wide = c == '*' || c == '_';
    bool column7 = false;
    // Bit 0 is the rightmost column. Leaving it clear keeps a gap between letters drawn at an
    // advance of 8.
    for (int r = 0; r < 16; ++r) column7 = column7 || (Glyph(c)[r] & 1);
    EXPECT_EQ(column7, wide) << c;
    int top, bottom;
    EXPECT_EQ(RowsUsed(c, top, bottom), c != ' ') << c;
  }
  struct Band {
    const char* glyphs;
    int top, bottom;
  };
  // Q, i and t stand in no band, so only the loop above checks their metrics.
  const Band bands[] = {
      {"ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789bdfhkl", 2, 11},  // capitals, digits, ascenders
      {"acemnorsuvwxz", 5, 11},                           // x-height
      {"gpqy", 5, 14},                                    // descenders
      {"j", 2, 14},
  };
  for (const Band& b : bands)
    for (const char* p = b.glyphs; *p; ++p) {
      int top, bottom;
      RowsUsed(*p, top, bottom);
      EXPECT_EQ(top, b.top) << *p;
      EXPECT_EQ(bottom, b.bottom) << *p;
    }
}

// A buffer of the given stride and 60 rows, filled with a background value.
std::vector<uint8_t> Buffer(int stride) { return std::vector<uint8_t>(stride * 60, 9); }

// Expected pixel of glyph c drawn with its cell at font pixel (x, y).
uint8_t Expected(char c, int x, int y, int scale, int column, int row, uint8_t colour) {
  // Integer division maps a screen pixel back to a font pixel. At scale 3 and x 3, columns 9 to 11
  // give gc 0, while column 8 gives -1 and stays background.
  const int gc = column / scale - x, gr = row / scale - y;
  if (gc < 0 || gc > 7 || gr < 0 || gr > 15) return 9;
  return (Glyph(c)[gr] & (0x80 >> gc)) ? colour : 9;
}

TEST(DrawText, ScaledBlocksAdvanceAndSkips) {
  const struct {
    uint8_t scale, advance;
    const char* text;
    // The \x7f literal is split in two because a hex escape would otherwise take in the following
    // 'a' as another digit.
    const char* cells;  // what each cell should show; ' ' for nothing
  } cases[] = {
      {1, 8, "AM", "AM"},      // touching cells
      {3, 10, "Ma", "Ma"},     // a gap of 2 font pixels
      {2, 10, "A a", "A a"},   // a space only advances
      {2, 9, "A\x7f" "a", "A a"},  // a code outside the font draws nothing, still advances
      {2, 10, "", ""},
  };
  for (const auto& k : cases) {
    std::vector<uint8_t> buffer = Buffer(640);
    // At scale 3 and y 1 the tallest text ends before row 51, inside the 60 rows.
    DrawText640(buffer.data(), 3, 1, MakeShortString(k.text), k.scale, k.advance, 77);
    for (int row = 0; row < 60; ++row)
      for (int col = 0; col < 640; ++col) {
        uint8_t want = 9;
        for (int i = 0; k.cells[i]; ++i)
          if (k.cells[i] != ' ') {
            // The advance counts font pixels and is scaled too: at scale 3 and advance 10 the
            // second cell starts at column (3 + 10) * 3 = 39.
            const uint8_t v = Expected(k.cells[i], 3 + i * k.advance, 1, k.scale, col, row, 77);
            if (v != 9) want = v;
          }
        // Every pixel of the buffer is compared, so a stray write outside the cells also fails.
        ASSERT_EQ(buffer[row * 640 + col], want) << k.text << " scale " << int(k.scale) << " at " << col << "," << row;
      }
  }
}

TEST(DrawText, BothStridesDrawTheSameImage) {
  std::vector<uint8_t> wide = Buffer(640), narrow = Buffer(320);
  const ShortString text = MakeShortString("We greet :");
  // Ten cells of 8 from x 1 end at column 81 * 3 = 243, so the text fits the narrow stride without
  // wrapping into the next row.
  DrawText640(wide.data(), 1, 0, text, 3, 8, 64);
  DrawText320(narrow.data(), 1, 0, text, 3, 8, 64);
  for (int row = 0; row < 60; ++row) {
    EXPECT_EQ(std::memcmp(wide.data() + row * 640, narrow.data() + row * 320, 320), 0) << row;
    for (int col = 320; col < 640; ++col) ASSERT_EQ(wide[row * 640 + col], 9);
  }
}

}  // namespace
