// The picture flight: its palettes and keys, the fades on the DAC, the picture reveal and the
// bright end frame.
#include <vector>

#include "scenes/flight_keys.h"
#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "test_support.h"

namespace {
uint8_t& Pixel(uint8_t* image, int y, int x) { return image[y * screenWidth + x]; }

// The components are widened to int so that a failed comparison prints numbers and not characters.
std::vector<int> Dac(int i) {
  uint8_t r, g, b;
  GetDacEntry(i, r, g, b);
  return {r, g, b};
}

std::vector<int> Rgb(const uint8_t (&entry)[3]) { return {entry[0], entry[1], entry[2]}; }

void SetUpScene4() {
  test_support::FreshMachine();
  FillGridIndex();
  showPhase = 4;
  SetupScene4();
}

// One frame with nothing rendered, so only the palette work and the 2D steps show.
void DrawEmptyFrameAt(int32_t tick) {
  objectCount = 0;
  sceneClock = tick;
  DrawScene4Frame();
}
}  // namespace

TEST(PictureFlight, SetupLeavesScenePaletteInRamAndBlackOnTheDac) {
  SetUpScene4();
  struct Entry { int i; std::vector<int> rgb; };
  // The first 64 entries are the lettering flight's ramp run backwards: entry 32 holds that ramp's
  // entry 63 - 32 = 31, which is 46, 31, 7. From 192 on they repeat the saved palette, so 212
  // matches saved entry 20 below.
  for (const Entry& e : {Entry{1, {62, 62, 15}}, Entry{32, {46, 31, 7}}, Entry{63, {0, 0, 0}},
                         Entry{128, {0, 0, 0}}, Entry{191, {63, 12, 15}}, Entry{192, {0, 0, 0}},
                         Entry{212, {60, 30, 17}}, Entry{255, {63, 63, 53}}})
    EXPECT_EQ(Rgb(palette[e.i]), e.rgb) << "entry " << e.i;
  // The grey ramp takes its draws after the 400 of the ground and the 400 of the dome.
  ResetRandom();
  for (int n = 0; n < 800; ++n) Random(1000);
  for (int i = 64; i < 128; ++i)
    for (int c = 0; c < 3; ++c) {
      // Each component takes its own draw, so the greys are off by at most one between components.
      // Entry 127 can reach 63 + 1 and is held at 63, the highest DAC level.
      const int grey = i - 64 + Random(2);
      EXPECT_EQ(palette[i][c], grey < 63 ? grey : 63) << "entry " << i << " component " << c;
    }
  for (const Entry& e : {Entry{1, {3, 2, 2}}, Entry{2, {6, 3, 2}}, Entry{20, {60, 30, 17}},
                         Entry{63, {63, 63, 53}}})
    EXPECT_EQ(Rgb(savedPalette[e.i]), e.rgb) << "saved entry " << e.i;
  int lit = 0;
  for (int i = 0; i < 256; ++i) lit += Dac(i) != std::vector<int>{0, 0, 0};
  EXPECT_EQ(lit, 0);
  EXPECT_EQ(objectCount, 4);
  EXPECT_FALSE(scene4EndMark);
}

TEST(PictureFlight, FadeInDividesByTheTicksLeft) {
  test_support::FreshMachine();
  SetPaletteEntry(9, 63, 30, 0);
  struct Case { int32_t tick; int full, half; };
  // The level is the palette value divided by 100 less the tick, rounded down. At tick 80 that is
  // 63 / 20 = 3 and 30 / 20 = 1; at 37 it is 63 / 63 = 1, the first tick that lights anything.
  // Tick 100 would divide by zero and is handled apart.
  for (const Case& c : {Case{0, 0, 0}, Case{36, 0, 0}, Case{37, 1, 0}, Case{80, 3, 1}, Case{96, 15, 7},
                        Case{99, 63, 30}}) {
    DrawEmptyFrameAt(c.tick);
    EXPECT_EQ(Dac(9), (std::vector<int>{c.full, c.half, 0})) << "tick " << c.tick;
  }
  // The odd colour is a marker: it survives only if the next frame leaves the DAC entry alone.
  SetDacEntry(9, 1, 1, 1);
  DrawEmptyFrameAt(100);
  EXPECT_EQ(Dac(9), (std::vector<int>{63, 30, 0})) << "the palette once more after the fade";
  SetDacEntry(9, 1, 1, 1);
  DrawEmptyFrameAt(101);
  EXPECT_EQ(Dac(9), (std::vector<int>{1, 1, 1})) << "and only once";
}

TEST(PictureFlight, MidAndLateFadesThenTheRisingWarmRamp) {
  test_support::FreshMachine();
  SetPaletteEntry(5, 40, 20, 3);
  SetPaletteEntry(150, 63, 20, 3);
  SetPaletteEntry(230, 40, 20, 3);
  savedPalette[5][0] = 63, savedPalette[5][1] = 33, savedPalette[5][2] = 5;
  paletteShown = 1;
  struct Case { int32_t tick; int entry; std::vector<int> rgb; };
  // The expected values follow three rules. The middle fade takes (tick - 1800) / 4 from the
  // palette, so 1900 turns 40 into 15. The late one takes (tick - 2100) / 4 from entry 230, so
  // 2249 turns 40 into 3. The warm ramp is the saved colour capped at (tick - 2000) / 8: at 2100
  // the cap is 12, which leaves the blue of 5 as it is.
  for (const Case& c : {Case{1900, 5, {15, 0, 0}}, Case{1900, 150, {38, 0, 0}}, Case{1999, 150, {14, 0, 0}},
                        Case{2000, 5, {0, 0, 0}}, Case{2100, 5, {12, 12, 5}}, Case{2496, 5, {62, 33, 5}},
                        Case{2200, 230, {15, 0, 0}}, Case{2249, 230, {3, 0, 0}}}) {
    // The clock steps back from 2496 to 2200 between cases, so the results must follow from the
    // tick and the stored palettes and not from the frame before.
    DrawEmptyFrameAt(c.tick);
    EXPECT_EQ(Dac(c.entry), c.rgb) << "tick " << c.tick << " entry " << c.entry;
  }
}

TEST(PictureFlight, RevealReplacesOnlyPixelsBelow192InsideItsWindow) {
  test_support::FreshMachine();
  FillBytes(workBufferA, screenBytes, 17);
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) Pixel(frameBuffer, y, x) = (x + y) % 2 ? 191 : 192;
  std::vector<uint8_t> before(frameBuffer, frameBuffer + screenBytes);
  DrawEmptyFrameAt(2001);
  int wrong = 0;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      const uint8_t was = before[static_cast<size_t>(y * screenWidth + x)];
      // The window includes its limits and is centred on column 320, row 200.
      const bool inside = x >= 160 && x <= 480 && y >= 70 && y <= 330;
      wrong += Pixel(frameBuffer, y, x) != (inside && was < 192 ? 17 : was);
    }
  EXPECT_EQ(wrong, 0);
  // The whole frame is now below 192, so a reveal at tick 2000 would change the centre pixel.
  FillBytes(frameBuffer, screenBytes, 3);
  DrawEmptyFrameAt(2000);
  EXPECT_EQ(Pixel(frameBuffer, 200, 320), 3) << "no reveal at 2000";
}

TEST(PictureFlight, EndFrameIsColour63ButForRow399AndColumn639) {
  test_support::FreshMachine();
  FillBytes(frameBuffer, screenBytes, 200);
  DrawEmptyFrameAt(2500);
  EXPECT_FALSE(scene4EndMark);
  EXPECT_EQ(Pixel(frameBuffer, 0, 0), 200);
  DrawEmptyFrameAt(2501);
  EXPECT_TRUE(scene4EndMark);
  int wrong = 0;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x)
      wrong += Pixel(frameBuffer, y, x) != (y <= 398 && x <= 638 ? 63 : 200);
  EXPECT_EQ(wrong, 0);
}
TEST(PictureFlight, KeysAreShiftedButTheFirstFrameIsNot) {
  SetUpScene4();
  EXPECT_EQ(keyCount, 18);
  EXPECT_EQ(currentKey, 1);
  // The camera starts from the key matrix as stored, while the track holds the same element 6000
  // lower.
  EXPECT_EQ(camera.m[3][2], scene4KeyMatrices[0].m[3][2]);
  for (int k = 0; k < scene4KeyCount; ++k) {
    EXPECT_EQ(cameraTrack[k].keyMatrix.m[3][2], scene4KeyMatrices[k].m[3][2] - 6000) << "key " << k;
    EXPECT_EQ(cameraTrack[k].time, scene4KeyTimes[k]);
  }
}

TEST(PictureFlight, DomeTouchingTheGroundIsBlackAndBordersCloseOntoIt) {
  SetUpScene4();
  const MeshObject& dome = meshObjects[2];
  const MeshObject& ground = meshObjects[0];
  ResetRandom();
  std::vector<int32_t> draws(800);  // the ground's 400, then the dome's 400
  for (int32_t& d : draws) d = Random(1000);
  // Vertex v = 20q + r; the dome's inner vertices: 5000 round(distance to (10, 10)) - 34000.
  struct Vertex { int v; double x, y, groundZ, domeZ; };
  for (const Vertex& c : {Vertex{0, -50000, -50000, 5000, 0}, Vertex{399, 45000, 45000, 5000, 0},
                          Vertex{210, 0, 0, 5000, -34000}, Vertex{21, -45000, -45000, 5000, 31000},
                          Vertex{189, -5000, -5000, 5000, -29000}}) {
    EXPECT_EQ(ground.vertices[c.v].x, c.x) << c.v;
    EXPECT_EQ(ground.vertices[c.v].y, c.y) << c.v;
    EXPECT_EQ(ground.vertices[c.v].z, c.groundZ + draws[static_cast<size_t>(c.v)]) << c.v;
    if (c.domeZ != 0) {
      EXPECT_EQ(dome.vertices[c.v].x, 4 * c.x) << c.v;
      EXPECT_EQ(dome.vertices[c.v].z, c.domeZ + draws[static_cast<size_t>(400 + c.v)]) << c.v;
    }
  }
  // These are the four corners and one vertex from each of two sides.
  for (int v : {0, 19, 380, 399, 5, 100}) {
    EXPECT_EQ(dome.vertices[v].x, ground.vertices[v].x) << v;
    EXPECT_EQ(dome.vertices[v].z, ground.vertices[v].z) << v;
  }
  EXPECT_LT(dome.vertices[210].z, -33000);  // 0 - 34000 + a draw below 1000
  int wrong = 0;
  for (int f = 0; f < dome.faceCount; ++f) {
    bool low = false;
    // Heights grow downwards, from about -34000 at the top of the dome to 5000 and more at the
    // ground. One vertex above -1000 in value is enough to make the face black.
    for (int k = 0; k < 3; ++k) low = low || dome.vertices[dome.faces[f][k]].z > -1000;
    wrong += low ? dome.colour[f] != 0 : dome.colour[f] < 2 || dome.colour[f] > 62;
  }
  EXPECT_EQ(dome.faceCount, 722);
  EXPECT_EQ(wrong, 0);
}
