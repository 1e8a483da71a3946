// Edge walks, the three fillers and the light spot, on small fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/engine3d.h"
#include "platform/machine.h"

namespace {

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

uint8_t Pixel(int x, int y) { return frameBuffer[y * screenWidth + x]; }

}  // namespace

TEST(Rasterizer, EdgeWalksKeepTheEndOfEachRun) {
  const std::vector<int16_t> xMajor = Walk(0, 0, 10, 3);
  EXPECT_EQ(xMajor[0], 3);
  EXPECT_EQ(xMajor[1], 6);
  EXPECT_EQ(xMajor[2], 9);
  EXPECT_EQ(xMajor[3], 10);
  EXPECT_EQ(xMajor[4], -99);
  const std::vector<int16_t> yMajor = Walk(0, 0, 3, 10);
  const int16_t expected[11] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
  for (int y = 0; y <= 10; ++y) EXPECT_EQ(yMajor[y], expected[y]) << y;
  // Leftward, and starting above the table: unrecorded rows are still stepped through.
  const std::vector<int16_t> left = Walk(5, -2, 2, 1);
  EXPECT_EQ(left[0], 3);
  EXPECT_EQ(left[1], 2);
  // Stops past lastRow.
  const std::vector<int16_t> deep = Walk(0, 398, 0, 900);
  EXPECT_EQ(deep[400], 0);
}

// The walk point by point, as defined; WalkEdge takes whole runs at a time.
void WalkPointByPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t* table, int32_t lastRow) {
  const int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const bool xMajor = dx >= dy;
  const int32_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx, sx = x1 > x2 ? -1 : 1;
  int32_t d = minor - major, x = x1, y = y1;
  for (int32_t n = major + 1; n > 0; --n) {
    if (y > lastRow) return;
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
            std::vector<int16_t> runs(edgeRows, -1), points(edgeRows, -1);
            WalkEdge(x1, y1, x2, y2, runs.data(), lastRow);
            WalkPointByPoint(x1, y1, x2, y2, points.data(), lastRow);
            ASSERT_EQ(runs, points) << x1 << "," << y1 << " -> " << x2 << "," << y2 << " last " << lastRow;
          }
  uint32_t seed = 12345;
  auto next = [&seed](int32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < 20000; ++i) {
    const int32_t x1 = next(3000) - 1000, y1 = next(i % 3 ? 1200 : 7000) - (i % 3 ? 600 : 6000);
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
  EXPECT_EQ(CountNonZero(), 55);
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 11; ++x) EXPECT_EQ(Pixel(x, y), x <= 9 - y ? 7 : 0) << x << "," << y;

  std::memset(frameBuffer, 0, screenBytes);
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
  for (int y = 0; y < 400; ++y) EXPECT_EQ(Pixel(639, y), 0);
}

TEST(Rasterizer, AdditiveWrapsAndGlassAveragesWithoutWrap) {
  std::memset(frameBuffer, 230, screenBytes);
  FillAdd(0, 0, 10, 0, 0, 10, 200);
  EXPECT_EQ(Pixel(0, 0), 24);  // (230 + 50) mod 256
  EXPECT_EQ(Pixel(10, 0), 230);
  std::memset(frameBuffer, 255, screenBytes);
  FillGlass(0, 0, 10, 0, 0, 10, 255);
  EXPECT_EQ(Pixel(3, 3), 126);
  std::memset(frameBuffer, 40, screenBytes);
  FillGlass(0, 0, 10, 0, 0, 10, 3);
  EXPECT_EQ(Pixel(3, 3), 10);  // 40/4 + 3/4
}

TEST(Flare, SpriteIsTheDiscOf379Entries) {
  BuildFlareSprite();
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

  for (int32_t d : {0, -5}) {
    std::memset(frameBuffer, 0, screenBytes);
    StampFlare(320, 200, d);
    EXPECT_EQ(CountNonZero(), 0);
  }
  std::memset(frameBuffer, 0, screenBytes);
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
