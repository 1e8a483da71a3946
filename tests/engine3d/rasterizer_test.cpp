// Edge walks, the three fillers and the light spot, on small fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/engine3d.h"
#include "platform/machine.h"

namespace {

// Rows the walk never writes keep the marker -99, so a test can tell an untouched row from one
// that received an x.
std::vector<int16_t> Walk(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  std::vector<int16_t> table(edgeRows, -99);
  WalkEdge(x1, y1, x2, y2, table.data(), 400);
  return table;
}

int CountNonZero() {
  int n = 0;
  for (uint8_t p : frameBuffer) n += p != 0;
  return n;
}

// Row-major lookup without a range check; x and y must lie inside the frame.
uint8_t Pixel(int x, int y) { return frameBuffer[y * screenWidth + x]; }

}  // namespace

TEST(Rasterizer, EdgeWalksKeepTheEndOfEachRun) {
  // dx 10 and dy 3 start the error term at -7. It reaches 2 at x = 3, so row 0 ends there, and the
  // following runs end at 6, 9 and 10. Row 4 lies below the edge and keeps the marker.
  const std::vector<int16_t> xMajor = Walk(0, 0, 10, 3);
  EXPECT_EQ(xMajor[0], 3);
  EXPECT_EQ(xMajor[1], 6);
  EXPECT_EQ(xMajor[2], 9);
  EXPECT_EQ(xMajor[3], 10);
  EXPECT_EQ(xMajor[4], -99);
  // Taller than wide, so each row gets exactly one point and x moves only on the diagonal steps,
  // those leaving rows 3, 6 and 9.
  const std::vector<int16_t> yMajor = Walk(0, 0, 3, 10);
  const int16_t expected[11] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
  for (int y = 0; y <= 10; ++y) EXPECT_EQ(yMajor[y], expected[y]) << y;
  // Leftward, and starting above the table: unrecorded rows are still stepped through.
  const std::vector<int16_t> left = Walk(5, -2, 2, 1);
  EXPECT_EQ(left[0], 3);
  EXPECT_EQ(left[1], 2);
  // Stops past lastRow.
  const std::vector<int16_t> deep = Walk(0, 398, 0, 900);
  // lastRow is inclusive: row 400 is still written, so the table needs at least 401 entries.
  EXPECT_EQ(deep[400], 0);
}

// The walk point by point, as defined; WalkEdge takes whole runs at a time.
void WalkPointByPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t* table, int32_t lastRow) {
  // Only x has a sign (sx); y can only grow, so callers must pass y1 <= y2.
  const int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const bool xMajor = dx >= dy;
  const int32_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx, sx = x1 > x2 ? -1 : 1;
  // The error term starts at minor - major. With equal extents it is 0 and stays 0, which makes
  // every step diagonal.
  int32_t d = minor - major, x = x1, y = y1;
  // major + 1 points, so both ends are included; a zero-length edge still records its single
  // point.
  for (int32_t n = major + 1; n > 0; --n) {
    // Leaving early is sound because y never decreases, so no later point could fall back into the
    // table.
    if (y > lastRow) return;
    // Points on the same row overwrite one another, which is why a flat run leaves its last x, not
    // its first. Negative rows are skipped here, but the stepping below still runs so that x is
    // right on reaching row 0.
    if (y >= 0) table[y] = static_cast<int16_t>(x);
    if (d < 0) {
      d += minor;
      if (xMajor) x += sx;
      else ++y;
    } else {
      d += minor - major;
      x += sx;
      ++y;
    }
  }
}

TEST(Rasterizer, RunWalkMatchesThePointByPointWalk) {
  // Every short edge near the top of the table, also cut short by a low lastRow: run
  // boundaries, equal extents, flat edges and rows skipped above row 0.
  for (int32_t lastRow : {400, 4})
    for (int32_t x1 = -9; x1 <= 9; ++x1)
      for (int32_t x2 = -9; x2 <= 9; ++x2)
        for (int32_t y1 = -12; y1 <= 6; ++y1)
          for (int32_t y2 = y1; y2 <= y1 + 14; ++y2) {
            // Whole tables are compared, so a write to a row the edge should not touch fails as
            // surely as a wrong x.
            std::vector<int16_t> runs(edgeRows, -1), points(edgeRows, -1);
            WalkEdge(x1, y1, x2, y2, runs.data(), lastRow);
            WalkPointByPoint(x1, y1, x2, y2, points.data(), lastRow);
            ASSERT_EQ(runs, points) << x1 << "," << y1 << " -> " << x2 << "," << y2 << " last " << lastRow;
          }
  uint32_t seed = 12345;
  auto next = [&seed](int32_t range) {
    // The fixed seed makes each run repeat the same edges. Shifting by 8 drops the low bits, which
    // repeat quickly in a generator that wraps at a power of two. range must be positive.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < 20000; ++i) {
    // Two thirds of the edges start at rows -600 to 599; every third one starts between -6000 and
    // 999, so long stretches above row 0 have to be skipped.
    const int32_t x1 = next(3000) - 1000, y1 = next(i % 3 ? 1200 : 7000) - (i % 3 ? 600 : 6000);
    // y2 is built by adding to y1, which keeps the downward order both walks need. Every seventh
    // edge is at most two rows tall, giving long flat runs.
    const int32_t x2 = next(3000) - 1000, y2 = y1 + (i % 7 == 0 ? next(3) : next(900));
    std::vector<int16_t> runs(edgeRows, -1), points(edgeRows, -1);
    WalkEdge(x1, y1, x2, y2, runs.data(), 400);
    WalkPointByPoint(x1, y1, x2, y2, points.data(), 400);
    ASSERT_EQ(runs, points) << x1 << "," << y1 << " -> " << x2 << "," << y2;
  }
}

TEST(Rasterizer, SolidTriangleSpansAreRightExclusive) {
  std::memset(frameBuffer, 0, screenBytes);
  FillSolid(0, 0, 10, 0, 0, 10, 7);
  // Row y covers columns 0 to 9 - y, so the count is 10 + 9 + ... + 1 = 55; row 10 has equal ends
  // and stays empty.
  EXPECT_EQ(CountNonZero(), 55);
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 11; ++x) EXPECT_EQ(Pixel(x, y), x <= 9 - y ? 7 : 0) << x << "," << y;

  std::memset(frameBuffer, 0, screenBytes);
  // On row 5 the long edge ends its run at 4, and the lower short edge replaces the 10 left by the
  // flat one with 6, giving span 4 to 5. On row 6 both edges are at 5, so nothing is drawn.
  FillSolid(0, 5, 10, 5, 5, 6, 9);  // two rows: row 5 gets columns 4 and 5 only
  EXPECT_EQ(CountNonZero(), 2);
  EXPECT_EQ(Pixel(4, 5), 9);
  EXPECT_EQ(Pixel(5, 5), 9);
}

TEST(Rasterizer, DegenerateAndOffscreenTrianglesDrawNothing) {
  struct Case {
    int32_t x0, y0, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {0, 5, 10, 5, 20, 5},          // one row
      {5, 0, 5, 50, 5, 90},          // one column: exclusive right end
      {0, -50, 100, -40, 30, -1},    // above the frame
      {0, 400, 100, 420, 30, 500},   // below
      {-90, 0, -50, 80, -10, 40},    // left of column 0
      {650, 0, 700, 80, 640, 40},    // right of column 639
      {0, 399, 500, 399, 250, 450},  // collapses to row 399 after clipping
  };
  for (const Case& c : cases) {
    std::memset(frameBuffer, 0, screenBytes);
    FillSolid(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 5);
    EXPECT_EQ(CountNonZero(), 0) << c.x0 << "," << c.y0;
  }
}

TEST(Rasterizer, ClippedTriangleMatchesTheUnclippedSpans) {
  // The same triangle shifted 30 rows down: rows from 0 on must equal rows 30 on.
  std::memset(frameBuffer, 0, screenBytes);
  FillSolid(-200, -30, 700, 60, 100, 130, 3);
  std::vector<uint8_t> clipped(frameBuffer, frameBuffer + screenBytes);
  std::memset(frameBuffer, 0, screenBytes);
  FillSolid(-200, 0, 700, 90, 100, 160, 3);
  for (int y = 0; y <= 130; ++y)
    for (int x = 0; x < screenWidth; ++x)
      ASSERT_EQ(clipped[y * screenWidth + x], Pixel(x, y + 30)) << x << "," << y;
  // The triangle reaches past the right side, yet its spans are cut with an exclusive end of 639,
  // so the last column drawn is 638.
  for (int y = 0; y < 400; ++y) EXPECT_EQ(Pixel(639, y), 0);
}

TEST(Rasterizer, AdditiveWrapsAndGlassAveragesWithoutWrap) {
  std::memset(frameBuffer, 230, screenBytes);
  // The colour is quartered before it is added: 200 / 4 = 50. Pixel (10, 0) below is the exclusive
  // right end and keeps its background.
  FillAdd(0, 0, 10, 0, 0, 10, 200);
  EXPECT_EQ(Pixel(0, 0), 24);  // (230 + 50) mod 256
  EXPECT_EQ(Pixel(10, 0), 230);
  std::memset(frameBuffer, 255, screenBytes);
  FillGlass(0, 0, 10, 0, 0, 10, 255);
  // Both terms are quartered before the sum, 63 + 63, so 126 is the largest result possible and a
  // byte cannot overflow.
  EXPECT_EQ(Pixel(3, 3), 126);
  std::memset(frameBuffer, 40, screenBytes);
  FillGlass(0, 0, 10, 0, 0, 10, 3);
  EXPECT_EQ(Pixel(3, 3), 10);  // 40/4 + 3/4
}

TEST(Flare, SpriteIsTheDiscOf379Entries) {
  BuildFlareSprite();
  // The bounds start outside the 0 to 31 range, so the first nonzero entry replaces all four.
  int nonZero = 0, top = 32, bottom = -1, leftmost = 32, rightmost = -1;
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c)
      if (flareSprite[r][c] != 0) {
        ++nonZero;
        top = std::min(top, r);
        bottom = std::max(bottom, r);
        leftmost = std::min(leftmost, c);
        rightmost = std::max(rightmost, c);
      }
  EXPECT_EQ(nonZero, 379);
  EXPECT_EQ(top, 6);
  EXPECT_EQ(bottom, 26);
  EXPECT_EQ(leftmost, 5);
  EXPECT_EQ(rightmost, 27);
  // Covers columns 5 to 27; the peak of 22 is at index 11, which is column 16.
  const uint8_t row16[23] = {1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 22, 10, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1};
  for (int c = 0; c < 32; ++c)
    EXPECT_EQ(flareSprite[16][c], c >= 5 && c <= 27 ? row16[c - 5] : 0) << c;
}

TEST(Flare, StampAddsTheSpriteLessTheDistanceTerm) {
  BuildFlareSprite();
  std::memset(frameBuffer, 0, screenBytes);
  StampFlare(320, 200, 1);
  EXPECT_EQ(Pixel(321, 201), 22);  // sprite centre lies one step right and below
  int sum = 0, spriteSum = 0;
  for (uint8_t p : frameBuffer) sum += p;
  for (auto& row : flareSprite)
    for (uint8_t v : row) spriteSum += v;
  // A distance of 1 has a zero top byte, so nothing is subtracted. On a black frame, with the
  // sprite fully inside, the two sums agree only if no light is lost or added.
  EXPECT_EQ(sum, spriteSum);

  std::memset(frameBuffer, 0, screenBytes);
  StampFlare(320, 200, 3 << 24);  // three steps dimmer
  EXPECT_EQ(Pixel(321, 201), 19);
  EXPECT_EQ(Pixel(320, 201), 7);
  EXPECT_EQ(Pixel(313, 201), 1);
  EXPECT_EQ(Pixel(312, 201), 0);  // 3 - 3 is not drawn

  std::memset(frameBuffer, 250, screenBytes);
  StampFlare(320, 200, 1);
  EXPECT_EQ(Pixel(321, 201), 16);  // wraps

  // A squared distance of zero or less draws nothing.
  for (int32_t d : {0, -5}) {
    std::memset(frameBuffer, 0, screenBytes);
    StampFlare(320, 200, d);
    EXPECT_EQ(CountNonZero(), 0);
  }
  std::memset(frameBuffer, 0, screenBytes);
  // Only the lower right part of the sprite fits. Row 0 and column 0 are never drawn, so the
  // visible pixels start at (1, 1), which takes the centre entry.
  StampFlare(0, 0, 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (Pixel(x, y)) {
        EXPECT_GE(x, 1);
        EXPECT_LE(x, 16);
        EXPECT_GE(y, 1);
        EXPECT_LE(y, 16);
      }
  EXPECT_EQ(Pixel(1, 1), 22);
}

namespace {

// The fillers as defined: corners ordered by row (equal rows keep their order), the short
// edges' table (the lower edge rewrites the middle row) against the long edge's, 16-bit x,
// spans a..b-1 cut to columns 0..638 and rows 0..399.
template <typename Pixel>
void ReferenceFill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Pixel pixel) {
  // Two passes of neighbour swaps sort three corners. The strict comparison leaves corners on
  // equal rows in their given order, which decides which edge is the long one.
  for (int pass = 0; pass < 2; ++pass) {
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
  }
  std::vector<int16_t> shortEdge(edgeRows, 0), longEdge(edgeRows, 0);
  WalkPointByPoint(x0, y0, x1, y1, shortEdge.data(), 400);
  // Must follow the upper edge: both write row y1, and the later value is the one that counts.
  WalkPointByPoint(x1, y1, x2, y2, shortEdge.data(), 400);
  WalkPointByPoint(x0, y0, x2, y2, longEdge.data(), 400);
  const int32_t top = std::max(y0, 0), bottom = std::min(y2, 399);
  // A triangle left with a single row after clipping draws nothing, however wide that row is.
  if (bottom - top <= 0) return;
  for (int32_t y = top; y <= bottom; ++y) {
    int32_t a = longEdge[y], b = shortEdge[y];
    // The long edge may lie on either side of the short ones, so the ends are ordered per row.
    if (a > b) std::swap(a, b);
    a = std::max(a, 0);
    b = std::min(b, 639);
    for (int32_t x = a; x < b; ++x) pixel(frameBuffer[y * screenWidth + x]);
  }
}

void ReferenceStamp(int32_t cx, int32_t cy, int32_t distSq) {
  if (distSq <= 0) return;
  // The top byte of the squared distance is the dimming: 3 << 24 takes 3 off each sprite entry. As
  // distSq is positive here, it ranges from 0 to 127.
  const int32_t dim = static_cast<int32_t>(static_cast<uint32_t>(distSq) >> 24);
  for (int32_t px = cx - 15; px <= cx + 16; ++px)
    for (int32_t py = cy - 15; py <= cy + 16; ++py) {
      if (px <= 0 || px >= screenWidth || py <= 0 || py >= screenHeight) continue;
      // Sprite entry 15 lands on the given centre, so the bright entry 16 lands one pixel right
      // and below.
      const int32_t v = flareSprite[py - cy + 15][px - cx + 15] - dim;
      // Entries dimmed to zero or less are skipped, so dimming never darkens the picture; the sum
      // itself wraps at 256.
      if (v > 0) frameBuffer[py * screenWidth + px] = static_cast<uint8_t>(frameBuffer[py * screenWidth + px] + v);
    }
}

// The picture depends only on the seed, so calling this twice with one seed gives the reference
// and the tested routine the same background.
void Scribble(uint32_t seed) {
  for (uint8_t& p : frameBuffer) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<uint8_t>(seed >> 16);
  }
}

}  // namespace

// Random triangles of every shape (tiny to frame-sized, flat, repeated rows, far outside the
// frame on any side) over a random picture: every filler leaves exactly the defined pixels.
TEST(Rasterizer, FillersMatchTheEdgeTableDefinition) {
  uint32_t seed = 777;
  auto next = [&seed](int32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
  };
  std::vector<uint8_t> expected(screenBytes);
  for (int i = 0; i < 1500; ++i) {
    // A quarter of the triangles span at most 24 pixels, a quarter at most 180, and the rest up to
    // 1400, larger than the frame.
    const int32_t spread = i % 4 == 0 ? 12 : i % 4 == 1 ? 90 : 700;
    const int32_t cx = next(1100) - 230, cy = next(800) - 200;
    int32_t p[6];
    for (int k = 0; k < 6; ++k) p[k] = (k % 2 ? cy : cx) + next(2 * spread + 1) - spread;
    if (i % 5 == 0) p[3] = p[1];  // a flat top or bottom
    // When i is a multiple of 35 both adjustments apply, all three corners share a row, and
    // nothing may be drawn.
    if (i % 7 == 0) p[5] = p[3];
    const uint8_t colour = static_cast<uint8_t>(next(256));
    const int kind = i % 3;
    Scribble(static_cast<uint32_t>(i));
    // The add and glass references take the colour already quartered, while the fillers below
    // receive it whole and must divide it themselves.
    const uint8_t c = static_cast<uint8_t>(colour / 4);
    if (kind == 0) ReferenceFill(p[0], p[1], p[2], p[3], p[4], p[5], [colour](uint8_t& v) { v = colour; });
    if (kind == 1) ReferenceFill(p[0], p[1], p[2], p[3], p[4], p[5], [c](uint8_t& v) { v = static_cast<uint8_t>(v + c); });
    if (kind == 2) ReferenceFill(p[0], p[1], p[2], p[3], p[4], p[5], [c](uint8_t& v) { v = static_cast<uint8_t>(v / 4 + c); });
    std::memcpy(expected.data(), frameBuffer, screenBytes);
    Scribble(static_cast<uint32_t>(i));
    if (kind == 0) FillSolid(p[0], p[1], p[2], p[3], p[4], p[5], colour);
    if (kind == 1) FillAdd(p[0], p[1], p[2], p[3], p[4], p[5], colour);
    if (kind == 2) FillGlass(p[0], p[1], p[2], p[3], p[4], p[5], colour);
    // Comparing the full frame also catches pixels changed outside the triangle.
    ASSERT_EQ(0, std::memcmp(expected.data(), frameBuffer, screenBytes))
        << "filler " << kind << ": " << p[0] << "," << p[1] << " " << p[2] << "," << p[3] << " " << p[4] << "," << p[5];
  }
}

TEST(Flare, StampMatchesTheDefinitionAtEveryEdgeOfTheFrame) {
  BuildFlareSprite();
  std::vector<uint8_t> expected(screenBytes);
  // Centres on, just past and far beyond the borders. At x = 655 the sprite's first column would
  // be 640, one past the frame, so the picture must stay unchanged.
  const int32_t spots[][3] = {{320, 200, 1},          {0, 0, 5 << 24},  {639, 399, 1},
                              {-14, 200, 1},          {655, 200, 1},    {320, -15, 2 << 24},
                              {320, 415, 1},          {630, 5, 1},      {3, 396, 7 << 24},
                              {-40, -40, 1},          {700, 500, 1},    {100, 100, 30 << 24}};
  for (const auto& s : spots) {
    Scribble(static_cast<uint32_t>(s[0] * 31 + s[1]));
    ReferenceStamp(s[0], s[1], s[2]);
    std::memcpy(expected.data(), frameBuffer, screenBytes);
    // The same seed as above restores the background that the reference stamp drew over.
    Scribble(static_cast<uint32_t>(s[0] * 31 + s[1]));
    StampFlare(s[0], s[1], s[2]);
    ASSERT_EQ(0, std::memcmp(expected.data(), frameBuffer, screenBytes)) << s[0] << "," << s[1];
  }
}
