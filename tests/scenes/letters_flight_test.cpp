// The lettering flight: its world and ramp, the dissolve map and the dissolve-in, the grid and
// the noise overlays, and the pixels the overlays must leave alone.
#include <cstring>
#include <vector>

#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "test_support.h"

namespace {
// The row comes before the column in the arguments, so a call reads in the order of the index sum.
uint8_t& Pixel(uint8_t* image, int y, int x) { return image[y * screenWidth + x]; }

// Scene 2 leaves the grid faces and index that scene 3 reuses.
void SetUpScene3World() {
  test_support::FreshMachine();
  FillGridIndex();
  GenerateGridFaces(0, groundWinding);
  GenerateGridFaces(2, skyWinding);
  SetIdentity(meshObjects[0].matrix);
  SetIdentity(meshObjects[1].matrix);
  SetIdentity(meshObjects[2].matrix);
  SetupScene3();
}

// One frame of the loop with nothing rendered, so only the 2D steps touch the frame.
void DrawEmptyFrameAt(int32_t tick) {
  objectCount = 0;
  sceneClock = tick;
  DrawScene3Frame();
}
}  // namespace

TEST(LettersFlight, SetupBuildsMirroredGridsRampAndDissolveMap) {
  SetUpScene3World();
  // The set-up ran on a fresh generator, so a reset followed by the same draws in the same order
  // gives back its numbers: one per sky vertex, then one per map byte. With the two loops swapped,
  // the checks below would subtract the wrong draws.
  ResetRandom();
  std::vector<int32_t> skyDraws(400), mapDraws(screenBytes);
  for (int32_t& r : skyDraws) r = Random(500);
  for (int32_t& r : mapDraws) r = Random(10);

  struct Vertex { int v; double x, y, zBeforeDraw; };
  // Vertex 210 is row 10, column 10 of the 20 by 20 grid and sits at the origin. The height before
  // the offset of 8001 grows with the distance from it: 0 there, 10806 at vertex 399 and 12007 at
  // the farther corner, vertex 0.
  for (const Vertex& c : {Vertex{210, 0, 0, -8001}, Vertex{0, -10000, -10000, 12007 - 8001},
                          Vertex{399, 9000, 9000, 10806 - 8001}}) {
    const Vec3& sky = meshObjects[2].vertices[c.v];
    EXPECT_EQ(sky.x, c.x);
    EXPECT_EQ(sky.y, c.y);
    EXPECT_EQ(sky.z, c.zBeforeDraw - skyDraws[c.v]) << "vertex " << c.v;
    // The ground is the sky with its height negated, random part included, so both must come from
    // the same draw.
    EXPECT_EQ(meshObjects[0].vertices[c.v].z, -sky.z);
  }
  EXPECT_EQ(objectCount, 3);
  EXPECT_EQ(meshObjects[2].faceCount, 722);

  struct Entry { int i; uint8_t r, g, b; };
  // Blue is a quarter of the index throughout. Red is one and a half times the index up to entry
  // 31, giving 46, and equals the index from 32 on, so entries 31 and 32 pin both sides of the
  // break.
  for (const Entry& e : {Entry{0, 0, 0, 0}, Entry{10, 15, 10, 2}, Entry{31, 46, 31, 7}, Entry{32, 32, 32, 8},
                         Entry{63, 63, 63, 15}}) {
    uint8_t r, g, b;
    GetDacEntry(e.i, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{e.r, e.g, e.b})) << "entry " << e.i;
  }

  struct MapPoint { int y, x, base; };  // round(distance / 1.5) + 30 before the draw
  for (const MapPoint& m : {MapPoint{200, 320, 30}, MapPoint{200, 323, 32}, MapPoint{215, 320, 40},
                            MapPoint{0, 320, 163}}) {
    const int i = m.y * screenWidth + m.x;
    EXPECT_EQ(workBufferA[i], m.base - mapDraws[static_cast<size_t>(i)]) << m.y << "," << m.x;
  }
  EXPECT_EQ(Pixel(workBufferA, 0, 0), 255);  // 282 less at most 9, clamped
}

TEST(LettersFlight, DissolveShowsFrameLessMapWhileTheMapSinks) {
  SetUpScene3World();
  struct Case { int32_t tick; int sink; };
  // The sink is the square of the whole tens in the tick: 35 gives 3 * 3 = 9 and 99 gives 9 * 9 =
  // 81.
  for (const Case& c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{35, 9}, Case{99, 81}}) {
    // The frame lowers the map in place, so the copy has to be taken anew for each case. The shown
    // image uses the map as it was before this frame's sink.
    std::vector<uint8_t> mapBefore(workBufferA, workBufferA + screenBytes);
    DrawEmptyFrameAt(c.tick);
    ASSERT_TRUE(scene3ShowsDissolve) << c.tick;
    int wrong = 0;
    for (int i = 0; i < screenBytes; ++i) {
      const int m = mapBefore[static_cast<size_t>(i)];
      wrong += workBufferB[i] != (frameBuffer[i] > m ? frameBuffer[i] - m : 0);
      wrong += workBufferA[i] != (m > c.sink ? m - c.sink : 0);
    }
    EXPECT_EQ(wrong, 0) << "tick " << c.tick;
  }
  DrawEmptyFrameAt(100);
  EXPECT_FALSE(scene3ShowsDissolve);
}

TEST(LettersFlight, GridAtSlopeZeroIsElevenLinesEachWay) {
  test_support::FreshMachine();
  FillBytes(frameBuffer, screenBytes, 0);
  gridSlope = 0.0;
  // This is the first number after a reset. If the frame at 369 took a draw, the next call would
  // move on to a later number of the sequence.
  const int32_t firstDraw = Random(1000);
  ResetRandom();
  DrawEmptyFrameAt(369);  // 369 mod 10 = 9: the slope is kept
  EXPECT_EQ(Random(1000), firstDraw) << "a kept slope draws nothing";
  int wrong = 0;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      // At slope zero the lines on the screen are rows 40, 120, 200, 280 and 360 and columns 0, 80
      // and so on up to 560. Each line adds 8 to what is there, so a crossing holds 16.
      const bool row = y % 80 == 40 && y <= 397 && x <= 638;
      const bool column = x % 80 == 0 && x <= 637 && y <= 398;
      wrong += Pixel(frameBuffer, y, x) != 8 * row + 8 * column;
    }
  EXPECT_EQ(wrong, 0);

  ResetRandom();
  // The cast makes this a fractional division, and the result is narrowed to double only at the
  // end. The comparison below is exact, so the steps matter.
  const double nextSlope = static_cast<double>(static_cast<Real>(Random(10)) / 10);
  // The slope is still 0 here, so a draw of 0 would not show whether a new slope was set.
  ASSERT_NE(nextSlope, 0.0);
  ResetRandom();
  DrawEmptyFrameAt(370);
  EXPECT_EQ(gridSlope, nextSlope) << "370 mod 10 < 9: a new slope from one draw";
}

TEST(LettersFlight, GridRowsRoundTheExtendedProduct) {
  test_support::FreshMachine();
  FillBytes(frameBuffer, screenBytes, 0);
  // The double nearest 0.1 is slightly above it, so 5 times it is slightly above 0.5 and rounds to
  // 1, row 41. Narrowed to double first, the product would be exactly 0.5 and the excess lost.
  gridSlope = 0.1;  // x * 0.1 lands just above the half at x = 5, 15, 25
  DrawEmptyFrameAt(369);
  struct Case { int x, row; };
  for (const Case& c : {Case{4, 40}, Case{5, 41}, Case{15, 42}, Case{25, 43}, Case{638, 104}})
    EXPECT_EQ(Pixel(frameBuffer, c.row, c.x), 8) << "column " << c.x;
  // The columns lean the other way: x = 80 - round(y * 0.1) for the second line.
  struct Point { int y, x, value; };
  // Row 15 gives 80 - round(1.5) = 78. The 0 at row 5, column 80 shows that the line has moved and
  // not just widened.
  for (const Point& p : {Point{4, 80, 8}, Point{5, 79, 8}, Point{5, 80, 0}, Point{15, 78, 8}, Point{398, 40, 8}})
    EXPECT_EQ(Pixel(frameBuffer, p.y, p.x), p.value) << "row " << p.y << " column " << p.x;
}

// Row 399 is out of the overlays' reach, so it shows whether the frame was cleared.
TEST(LettersFlight, OverlaysLeaveColumn639AndRow399Alone) {
  test_support::FreshMachine();
  struct Case { int32_t tick; bool cleared; };
  for (const auto& [tick, cleared] : {Case{179, true}, Case{180, false}, Case{200, false}, Case{625, false},
                                      Case{626, true}, Case{700, true}, Case{839, true}, Case{840, false},
                                      Case{1520, false}}) {
    FillBytes(frameBuffer, screenBytes, 5);
    DrawEmptyFrameAt(tick);
    int column = 0, row = 0;
    // Column 639 must be black even when the frame keeps its fill of 5, so its blanking does not
    // depend on the clearing.
    for (int y = 0; y < screenHeight; ++y) column += Pixel(frameBuffer, y, 639) != 0;
    const uint8_t kept = cleared ? 0 : 5;
    for (int x = 0; x < 639; ++x) row += Pixel(frameBuffer, 399, x) != kept;
    EXPECT_EQ(column, 0) << "tick " << tick;
    EXPECT_EQ(row, 0) << "tick " << tick;
  }
}

TEST(LettersFlight, NoiseLinesAddOneDrawPerPixelToRandomRows) {
  test_support::FreshMachine();
  FillBytes(frameBuffer, screenBytes, 0);
  ResetRandom();
  DrawEmptyFrameAt(200);
  std::vector<uint8_t> expected(screenBytes, 0);
  ResetRandom();
  // The order of draws is the line count, then for each line its row followed by 639 pixel values.
  // A row may come up twice, and its values then add up; ten lines of at most 9 reach 90, so the
  // byte cannot overflow.
  const int32_t lines = Random(10) + 1;
  for (int32_t n = 0; n < lines; ++n) {
    const int32_t row = Random(399);
    for (int x = 0; x <= 638; ++x) {
      uint8_t& p = expected[static_cast<size_t>(row * screenWidth + x)];
      p = static_cast<uint8_t>(p + Random(10));
    }
  }
  EXPECT_EQ(std::memcmp(expected.data(), frameBuffer, screenBytes), 0);
}

TEST(LettersFlight, FadeOutLowersEveryDacComponentOncePerPass) {
  test_support::FreshMachine();
  // A component already at 0 must stay there and not wrap round, while the others drop by one.
  SetDacEntry(0, 0, 1, 63);
  SetDacEntry(255, 20, 0, 2);
  DrawEmptyFrameAt(1476);
  uint8_t r, g, b;
  GetDacEntry(0, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 62}));
  GetDacEntry(255, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{19, 0, 1}));
  DrawEmptyFrameAt(1475);
  GetDacEntry(255, r, g, b);
  EXPECT_EQ(r, 19) << "no fade at 1475";
}
