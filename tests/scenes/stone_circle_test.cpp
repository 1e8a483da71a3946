// The stone-circle flight driven directly on a fresh headless machine with a fixed seed:
// its world, palette and camera keys, and the passes of its frame loop.
#include <cmath>
#include <cstring>
#include <vector>

#include "scenes/stone_circle_keys.h"
#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "scenes/stone_circle.h"
#include "show_goldens.h"
#include "test_support.h"

namespace {
// The seed is fixed before anything is built, so each run gets the same world. Unlike
// SetUpScene2WithSeed1 this also builds the flare sprite and the particle rings, which the loop
// tests pass through.
void BuiltScene2() {
  test_support::FreshMachine();
  randomizeFixed = true;
  randomizeSeed = 1;
  Randomize();
  BuildFlareSprite();
  BuildParticleRings();
  showPhase = 2;
  SetupScene2();
}

// One pass of the scene's loop as the timeline runs it, at a chosen clock.
void PassAt(int32_t clock) {
  sceneClock = clock;
  // The three steps run on closing passes too; it is the steps themselves that must then leave the
  // picture and the camera alone.
  DrawScene2Frame();
  PresentScene2();
  AfterScene2Frame();
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb Dac(int i) {
  uint8_t r, g, b;
  GetDacEntry(i, r, g, b);
  return {r, g, b};
}
Rgb Palette(int i) { return {palette[i][0], palette[i][1], palette[i][2]}; }

// A flash fills the frame with colour 255 except for column 639, which stays 0.
bool FrameIsFlash() {
  for (int i = 0; i < 256000; ++i)
    if (frameBuffer[i] != (i % 640 == 639 ? 0 : 255)) return false;
  return true;
}

bool LastColumnBlack() {
  for (int y = 0; y < 400; ++y)
    if (frameBuffer[y * 640 + 639] != 0) return false;
  return true;
}
// A fresh machine, the generator seeded with 1, then the scene-2 set-up; gives the seed the
// set-up started from.
int32_t SetUpScene2WithSeed1() {
  test_support::FreshMachine();
  randomizeFixed = true;
  randomizeSeed = 1;
  Randomize();
  // The seed is read after Randomize and before the set-up, so a test can go back to it and repeat
  // the set-up's draws.
  const int32_t seedBefore = randSeed;
  showPhase = 2;
  SetupScene2();
  return seedBefore;
}
}  // namespace

TEST(Scene2Setup, DomeAndGroundVertices) {
  const int32_t seedBefore = SetUpScene2WithSeed1();
  const MeshObject& ground = meshObjects[0];
  const MeshObject& dome = meshObjects[2];
  EXPECT_EQ(objectCount, 3);
  EXPECT_EQ(solidMode, 0);
  EXPECT_EQ(dome.vertexCount, 400);
  EXPECT_EQ(dome.faceCount, 722);
  EXPECT_EQ(ground.vertexCount, 400);
  EXPECT_EQ(ground.faceCount, 722);

  // The first ground vertex outside the plateau takes the generator's first draw.
  randSeed = seedBefore, lastSeed = 0, reseedPending = true;
  const int32_t firstR = Random(500);
  // The corners of both grids lie at -50000, but the ground's inner vertices are 1000 apart and
  // the dome's 5000, so vertex 21 is at -9000 on one and -45000 on the other. For ground vertex
  // 399 the position alone is pinned, as its height comes from a later draw.
  const struct {
    const MeshObject& object;
    int vertex;
    Vec3 position;
  } cases[] = {
      {dome, 210, {0, 0, -9701}},          {dome, 0, {-50000, -50000, 500}},
      {dome, 21, {-45000, -45000, 299}},   {dome, 19, {45000, -50000, 500}},
      {ground, 210, {0, 0, 299}},          {ground, 105, {-5000, -5000, 299}},
      {ground, 0, {-50000, -50000, 200.0 - 5 * firstR}}, {ground, 21, {-9000, -9000, 299}},
      {ground, 399, {45000, 45000, ground.vertices[399].z}},
  };
  for (const auto& c : cases) {
    const Vec3& v = c.object.vertices[c.vertex];
    EXPECT_EQ(v.x, c.position.x) << c.vertex;
    EXPECT_EQ(v.y, c.position.y) << c.vertex;
    EXPECT_EQ(v.z, c.position.z) << c.vertex;
  }
  for (int i = 0; i < 400; ++i) EXPECT_EQ(gridIndex[i / 20][i % 20], i);
}

TEST(Scene2Setup, GroundHeightsDrawFirstThenThePaletteNoise) {
  const int32_t seedBefore = SetUpScene2WithSeed1();
  const int32_t seedAfter = randSeed;
  randSeed = seedBefore, lastSeed = 0, reseedPending = true;
  // The central square is 11 by 11 vertices, so 400 - 121 = 279 of them take a draw. They must be
  // used up first, because the palette noise continues the same sequence.
  for (int i = 0; i < 279; ++i) Random(500);  // every ground vertex outside the central square
  for (int i = 0; i < 64; ++i) {
    // A braced list is evaluated from left to right, so the draws go to red, green and blue in
    // that order. Entry 63 may reach 64 and is cut back to 63.
    const int expect[3] = {std::min(i + Random(2), 63), std::min(i + Random(2), 63), std::min(i + Random(2), 63)};
    ASSERT_EQ(Palette(i), (Rgb{expect[0], expect[1], expect[2]})) << i;
  }
  EXPECT_EQ(randSeed, seedAfter);  // nothing else draws
}

TEST(Scene2Setup, PaletteRampsAndTheDacLeftWhite) {
  test_support::FreshMachine();
  // The DAC is made white beforehand, so any write by the set-up would show. The scene's opening
  // fade starts from that white.
  for (int i = 0; i < 256; ++i) SetDacEntry(i, 63, 63, 63);
  showPhase = 2;
  SetupScene2();
  // From 64 to 127 red and green rise by one an entry and blue is a third of them, rounded up: 1
  // at entry 65 and 21 at 127. From 128 red and green fall to 32 at 159 under full blue, then drop
  // to 0 at 160, where blue starts its own fall.
  const struct {
    int entry;
    Rgb colour;
  } cases[] = {{64, {0, 0, 0}},      {65, {1, 1, 1}},      {66, {2, 2, 1}},     {67, {3, 3, 1}},
               {127, {63, 63, 21}},  {128, {63, 63, 63}},  {159, {32, 32, 63}}, {160, {0, 0, 63}},
               {191, {0, 0, 32}},    {192, {0, 0, 0}},     {254, {0, 0, 0}},    {255, {63, 63, 63}}};
  for (const auto& c : cases) EXPECT_EQ(Palette(c.entry), c.colour) << c.entry;
  // No seed is fixed in this test, so the noise is only held to its range of 0 or 1 above the
  // index.
  for (int i = 0; i < 64; ++i) {
    const Rgb p = Palette(i);
    EXPECT_TRUE(p.r - i >= 0 && p.r - i <= 1 && p.g - i >= 0 && p.g - i <= 1 && p.b - i >= 0 && p.b - i <= 1) << i;
  }
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Dac(i), (Rgb{63, 63, 63})) << i;
}

TEST(Scene2Setup, FaceColoursAndCameraTrack) {
  BuiltScene2();
  for (int slot = 0; slot < 3; ++slot) {
    const MeshObject& m = meshObjects[slot];
    EXPECT_GT(m.faceCount, 0) << slot;
    for (int f = 0; f < m.faceCount; ++f) {
      ASSERT_GE(m.colour[f], 1) << slot << " face " << f;
      ASSERT_LE(m.colour[f], 31) << slot << " face " << f;
    }
  }
  EXPECT_EQ(meshObjects[1].vertexCount, 600);
  EXPECT_EQ(meshObjects[1].faceCount, 900);
  EXPECT_EQ(keyCount, 21);
  EXPECT_EQ(currentKey, 1);
  // The last key's time is also the tick after which the loop stops drawing.
  EXPECT_EQ(cameraTrack[20].time, 3350);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(camera.m[r][c], stoneCircleKeyMatrices[0].m[r][c]) << r << c;
}

TEST(Scene2Loop, FadesFromWhiteOver127Ticks) {
  BuiltScene2();
  for (int32_t clock : {0, 1, 60, 126}) {
    PassAt(clock);
    // The white level falls by one every two ticks: 63 at clock 0, 33 at 60 and 0 at 126. An entry
    // shows the larger of this level and its own colour, so bright colours settle first and
    // nothing dips below the palette.
    const int v = (127 - clock) >> 1;
    for (int i = 0; i < 256; ++i) {
      const Rgb p = Palette(i);
      ASSERT_EQ(Dac(i), (Rgb{std::max(p.r, v), std::max(p.g, v), std::max(p.b, v)})) << clock << " entry " << i;
    }
  }
  // A colour the palette fade would not produce shows whether the pass at 127 still writes to the
  // DAC.
  for (int i = 0; i < 256; ++i) SetDacEntry(i, 1, 2, 3);
  PassAt(127);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Dac(i), (Rgb{1, 2, 3})) << i;  // settled: the DAC is left alone
}

TEST(Scene2Loop, ModeCuesFlashThreeWhiteFramesAndLastColumnStaysBlack) {
  BuiltScene2();
  // A flash is counted in passes and not in ticks: the one begun at 767 still has two frames left
  // at 1151. The cue taken there switches the mode but does not restart the count, so 1153 is no
  // longer white. The passes must run in this order, since the mode, the cue index and the count
  // carry over.
  const struct {
    int32_t clock;
    int mode;
    bool white;
  } passes[] = {
      {200, 0, false}, {382, 0, false},                                     // cue 382 not yet passed
      {383, 1, true},  {384, 1, true},  {385, 1, true},  {386, 1, false},  // cue 0: three white frames
      {767, 0, true},  {1151, 1, true}, {1152, 1, true}, {1153, 1, false}, // cue 2 inside cue 1's flash
      {1919, 0, true}, {1920, 0, true}, {1921, 0, true}, {1922, 0, false},
      {2495, 1, true}, {2687, 0, true}, {2879, 1, true}, {2880, 1, false}, {3167, 0, true},
      {3168, 0, true}, {3169, 0, true}, {3300, 0, false}, {3349, 0, false}, // after the eighth cue: stays
  };
  for (const auto& p : passes) {
    PassAt(p.clock);
    EXPECT_EQ(solidMode, p.mode) << p.clock;
    EXPECT_EQ(FrameIsFlash(), p.white) << p.clock;
    EXPECT_TRUE(LastColumnBlack()) << p.clock;
  }
  EXPECT_EQ(scene2Loop.modeCueIndex, 8);
}

TEST(Scene2Loop, ClosingPassesFadeToBlackAndPresentNothing) {
  BuiltScene2();
  PassAt(3349);
  for (int i = 0; i < 256; ++i) SetDacEntry(i, static_cast<uint8_t>(i % 64), 1, 0);
  // The two screens are static to keep half a megabyte off the stack.
  static uint8_t before[256000], after[256000];
  uint8_t rgb[256][3];
  PcSnapshotIndexed(before, rgb);
  const Matrix4 cameraBefore = camera;
  const Matrix4 ringBefore = particleRings[0].matrix;

  PassAt(3350);  // neither drawn nor faded
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Dac(i), (Rgb{i % 64, 1, 0})) << i;
  for (int pass = 1; pass <= 2; ++pass) {
    PassAt(3350 + pass);
    for (int i = 0; i < 256; ++i) {
      // Each closing pass takes one from entries 0 to 191 and stops at 0, so green is 0 after the
      // first pass and must not wrap on the second. Entries from 192 up keep their colours.
      const Rgb expect = i < 192 ? Rgb{std::max(i % 64 - pass, 0), std::max(1 - pass, 0), 0} : Rgb{i % 64, 1, 0};
      ASSERT_EQ(Dac(i), expect) << pass << " entry " << i;
    }
  }
  PcSnapshotIndexed(after, rgb);
  // The screen's pixels must be the same as before the closing passes, although the DAC under them
  // has changed.
  EXPECT_TRUE(std::equal(before, before + 256000, after));
  EXPECT_EQ(std::memcmp(&camera, &cameraBefore, sizeof camera), 0);
  EXPECT_NE(std::memcmp(&particleRings[0].matrix, &ringBefore, sizeof ringBefore), 0);  // rings go on turning
}

TEST(Scene2Loop, RingsWaveAndTurnEveryPass) {
  BuiltScene2();
  const double pi = 3.14159265358979323846;
  for (int pass = 0; pass < 3; ++pass) {
    PassAt(200 + pass);
    const double phase = pass * pi / 160;  // the wave uses the phase before this pass adds to it
    for (int k = 0; k < 32; ++k) {
      const Vec3& p = particleRings[0].points[k];
      // The 32 points are pi / 16 apart and so make one full circle of radius 750. The wave moves
      // the height alone, between 50 and 150.
      EXPECT_NEAR(p.x, 750 * std::sin(k * pi / 16), 1e-9) << k;
      EXPECT_NEAR(p.y, 750 * std::cos(k * pi / 16), 1e-9) << k;
      EXPECT_NEAR(p.z, 50 * std::sin((5.333 * phase + k) * pi / 3) + 100, 1e-9) << pass << " point " << k;
    }
    for (int k = 0; k < 12; ++k) EXPECT_EQ(particleRings[1].points[k].z, 30) << k;
    // The rings turn in opposite ways, the outer one twice as fast: a full turn takes it 160
    // passes and the inner one 320. The turn already counts this pass, hence pass + 1, while the
    // wave does not.
    const double outer = -(pass + 1) * pi / 80, inner = (pass + 1) * pi / 160;
    EXPECT_NEAR(particleRings[0].matrix.m[0][0], std::cos(outer), 1e-12) << pass;
    EXPECT_NEAR(particleRings[0].matrix.m[0][1], std::sin(outer), 1e-12) << pass;
    EXPECT_NEAR(particleRings[1].matrix.m[0][0], std::cos(inner), 1e-12) << pass;
    EXPECT_NEAR(particleRings[1].matrix.m[0][1], std::sin(inner), 1e-12) << pass;
  }
}

namespace {
// What an end test saw when it was called: the clock, the frames shown so far and, for scene 2,
// whether the pass had drawn its frame.
struct EndTest {
  int32_t clock, frames;
  bool drawn;
};
std::vector<EndTest> endTests[2];  // scene 1, scene 2
bool (*originalEnd[2])();
// The scene block takes a plain function pointer, which cannot carry the scene's number, so the
// template makes one function per scene. It notes the state and then hands back the real test's
// answer, so the show runs as usual.
template <int scene>
bool RecordedEnd() {
  endTests[scene].push_back({sceneClock, framesShown, scene == 1 && scene2Loop.frameDrawn});
  return originalEnd[scene]();
}
}  // namespace

TEST(Scene2Show, TitleAndFlightEndOnTheirFirstPassingTestAndCountEveryPass) {
  test_support::FreshMachine();
  for (int s = 0; s < 2; ++s) {
    originalEnd[s] = sceneBlocks[s].finished;
    endTests[s].clear();
  }
  sceneBlocks[0].finished = RecordedEnd<0>;
  sceneBlocks[1].finished = RecordedEnd<1>;
  ASSERT_EQ(test_support::RunPrepared({"--seed", "1", "--stop-at", "4700"}), 0);
  const int32_t lastGoingOn[] = {1224, 3425};  // the end test holds from the next tick on
  for (int s = 0; s < 2; ++s) {
    const std::vector<EndTest>& t = endTests[s];
    ASSERT_GE(t.size(), 2u) << s;
    // All tests but the last must fall within the limit and the last one beyond it, which means
    // that the scene ended the first time its test could hold.
    for (size_t i = 0; i + 1 < t.size(); ++i) ASSERT_LE(t[i].clock, lastGoingOn[s]) << s << " pass " << i;
    EXPECT_GT(t.back().clock, lastGoingOn[s]) << s;
    // The frame count grows by exactly one between two tests, also on closing passes that draw
    // nothing.
    for (size_t i = 1; i < t.size(); ++i) ASSERT_EQ(t[i].frames, t[i - 1].frames + 1) << s << " pass " << i;
  }
  int closing = 0;
  for (const EndTest& t : endTests[1]) {
    if (t.clock > 3350) {
      EXPECT_FALSE(t.drawn) << t.clock;
      ++closing;
    }
  }
  EXPECT_GT(closing, 50);  // one pass per retrace over the last 75 ticks
}

TEST(Scene2Show, GoldenFrames) {
  // Tick 60 falls in the fade from white and 3365 in the closing fade, so both ends of the flight
  // are covered as well.
  ExpectShowMatchesGoldens("stone_circle", 1250, {60, 422, 1300, 2000, 2600, 3100, 3365});
}
