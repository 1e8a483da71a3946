// Scene 6: the plasma band, the refraction through the greetings canvas, the flashes, the
// fade and the end of the show. Frames are driven one per tick unless a test runs the show.
#include "test_support.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "effects2d/effects2d.h"
#include "scenes/scenes.h"

using test_support::ExpectMatchesGolden;
using test_support::FreshMachine;

namespace {

void StartScene6() {
  FreshMachine();
  randomizeFixed = true;
  randomizeSeed = 1;
  Randomize();
  BuildSinCosTables();
  BuildGreetingImages();
  greetingsShown = 0;  // the show never resets them; a test binary may run several scenes
  greetingNext = 0;
  SetupScene6();
}

// Draws the frames of sceneClock from..to, one a tick, calling check after each.
void DriveFrames(int32_t from, int32_t to, const std::function<void(int32_t)>& check = {}) {
  for (int32_t c = from; c <= to; ++c) {
    sceneClock = c;
    DrawScene6Frame();
    if (check) check(c);
  }
}

uint8_t& Canvas(int y, int x) { return workBufferA[y * 640 + x]; }
uint8_t& Frame(int y, int x) { return frameBuffer[y * 640 + x]; }

bool BordersBlack() {
  for (int i = 0; i < 99 * 640; ++i)
    if (frameBuffer[i] != 0) return false;
  for (int i = 300 * 640; i < 256000; ++i)
    if (frameBuffer[i] != 0) return false;
  return true;
}

// The band as the plasma alone draws it for the given phases; frame and phases are kept.
std::vector<uint8_t> BarePlasma(int32_t p1, int32_t p2, uint8_t p3, uint8_t p4) {
  std::vector<uint8_t> saved(frameBuffer, frameBuffer + 256000);
  const int32_t q1 = plasmaPhase1, q2 = plasmaPhase2;
  const uint8_t q3 = plasmaPhase3, q4 = plasmaPhase4;
  plasmaPhase1 = p1, plasmaPhase2 = p2, plasmaPhase3 = p3, plasmaPhase4 = p4;
  DrawPlasmaBand();
  std::vector<uint8_t> bare(frameBuffer, frameBuffer + 256000);
  std::memcpy(frameBuffer, saved.data(), 256000);
  plasmaPhase1 = q1, plasmaPhase2 = q2, plasmaPhase3 = q3, plasmaPhase4 = q4;
  return bare;
}

void ExpectFrameMatchesGolden(const std::string& name) {
  uint8_t rgb[256][3];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) rgb[i][c] = DacToByte(dacTable[i][c]);
  ExpectMatchesGolden(name, frameBuffer, rgb);
}

}  // namespace

TEST(GreetingsPlasma, SetupClearsTheBuffersAndMirrorsTheWarmRamp) {
  FreshMachine();
  for (uint8_t* b : {frameBuffer, workBufferA, workBufferB, workBufferC}) std::memset(b, 7, 256000);
  SetupScene6();
  EXPECT_EQ(showPhase, 6);
  EXPECT_EQ(plasmaPhase1, 0);
  EXPECT_EQ(plasmaPhase2, 445);
  EXPECT_EQ(plasmaPhase3, 95);
  EXPECT_EQ(plasmaPhase4, 70);
  EXPECT_EQ(flashPending, 0);
  for (uint8_t* b : {frameBuffer, workBufferA, workBufferB, workBufferC})
    EXPECT_EQ(std::count(b, b + 256000, 0), 256000);
  struct Case {
    int entry;
    std::array<uint8_t, 3> rgb;
  };
  const Case cases[] = {{0, {0, 0, 0}},       {1, {0, 0, 0}},       {2, {1, 1, 0}},
                        {64, {42, 32, 16}},   {100, {63, 50, 26}},  {127, {63, 63, 39}},
                        {128, {63, 63, 39}},  {191, {42, 32, 16}},  {253, {1, 1, 0}},
                        {255, {0, 0, 0}}};
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(dacTable[c.entry][k], c.rgb[k]) << "DAC entry " << c.entry;
      EXPECT_EQ(palette[c.entry][k], c.rgb[k]) << "palette entry " << c.entry;
    }
  }
}

TEST(GreetingsPlasma, BarePlasmaUntilTheHeadingComesWithTheFirstFlash) {
  StartScene6();
  DriveFrames(0, 0);
  struct Pixel {
    int y, x;
    uint8_t value;
  };
  const Pixel firstFrame[] = {{99, 0, 255},    {99, 639, 218},  {150, 320, 254}, {200, 17, 252},
                              {250, 600, 255}, {299, 0, 243},   {299, 639, 223}, {123, 456, 217}};
  for (const Pixel& p : firstFrame) EXPECT_EQ(Frame(p.y, p.x), p.value) << p.y << "," << p.x;

  DriveFrames(1, 47, [](int32_t c) {
    ASSERT_TRUE(BordersBlack()) << "clock " << c;
    ASSERT_EQ(flashPending, 0);
    ASSERT_EQ(std::count(workBufferA, workBufferA + 256000, 0), 256000) << "clock " << c;
  });
  EXPECT_EQ(greetingNext, 0);

  const int32_t p1 = plasmaPhase1, p2 = plasmaPhase2;
  const uint8_t p3 = plasmaPhase3, p4 = plasmaPhase4;
  DriveFrames(48, 48);
  const std::vector<uint8_t> bare = BarePlasma(p1, p2, p3, p4);
  for (int y = 99; y <= 299; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(Frame(y, x), static_cast<uint8_t>(bare[y * 640 + x] + (x < 630 ? 100 : 0))) << y << "," << x;
  EXPECT_TRUE(BordersBlack());
  EXPECT_EQ(flashPending, 0);
  EXPECT_EQ(std::string_view(greetingList[0].chars, greetingList[0].length), "We greet :");
  EXPECT_EQ(greetingNext, 1);
  int lit = 0;
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 320; ++c) {
      ASSERT_EQ(Canvas(170 + r, 215 + c), greetingImages[0][r * 320 + c]) << r << "," << c;
      lit += greetingImages[0][r * 320 + c] > 0;
    }
  EXPECT_GT(lit, 0);
}

// Hand-made canvases over a frame whose pixel (y, x) holds (3y + 5x) mod 256.
TEST(GreetingsPlasma, RefractionNeedsBothSlopesAndSweepsInPlace) {
  auto pattern = [](int y, int x) { return static_cast<uint8_t>(3 * y + 5 * x); };
  struct Case {
    const char* what;
    std::vector<std::array<int, 3>> canvas;  // y, x, value
    int y, x;
    uint8_t frame;   // expected frame pixel after the pass
    uint8_t sunk;    // expected canvas pixel after the pass
  };
  const Case cases[] = {
      // One column wide: dx is 0 all along, so only the canvas sinks.
      {"vertical line", {{150, 300, 20}, {151, 300, 20}, {152, 300, 20}}, 151, 300, pattern(151, 300), 19},
      // One row wide: dy is 0, dx = 20 - 19 against the left neighbour already sunk.
      {"horizontal line", {{200, 300, 20}, {200, 301, 20}, {200, 302, 20}}, 200, 301, pattern(200, 301), 19},
      // Top-left of a 2x2 block: dx = dy = 20, source (y + 20, x + 20), minus 20.
      {"block top-left", {{120, 200, 20}, {120, 201, 20}, {121, 200, 20}, {121, 201, 20}},
       120, 200, static_cast<uint8_t>(pattern(140, 220) - 20), 19},
      // Bottom-left: dy = 0 - 19 (the pixel above already sunk), dx = 20.
      {"block bottom-left", {{120, 200, 20}, {120, 201, 20}, {121, 200, 20}, {121, 201, 20}},
       121, 200, static_cast<uint8_t>(pattern(102, 220) - 20), 19},
      // Bottom-right: both slopes -19, its source left and above, untouched by the canvas.
      {"block bottom-right", {{120, 200, 20}, {120, 201, 20}, {121, 200, 20}, {121, 201, 20}},
       121, 201, static_cast<uint8_t>(pattern(102, 182) - 20), 19},
      // The source above-left, (149, 299), already took (151, 301) - 1.
      {"source already refracted", {{149, 299, 1}, {150, 299, 2}, {149, 300, 2}, {150, 300, 1}},
       150, 300, static_cast<uint8_t>(pattern(151, 301) - 2), 0},
      // Column by column: the source below-left, (151, 299), already took (150, 300) - 1.
      {"source below-left already refracted", {{150, 299, 2}, {151, 299, 1}, {150, 300, 1}, {151, 300, 1}},
       150, 300, static_cast<uint8_t>(pattern(150, 300) - 2), 0},
      // Below 0 it wraps: a source of 5 minus 20.
      {"wraps", {{120, 153, 20}, {120, 154, 20}, {121, 153, 20}, {121, 154, 20}},
       120, 153, static_cast<uint8_t>(5 - 20), 19},
      // Bottom-left of a block split between rows 163 and 164: dy = 0 - 19 still sees the
      // pixel above sunk across the 64-row groups the walk is marked in.
      {"block across rows 163 and 164", {{163, 300, 20}, {163, 301, 20}, {164, 300, 20}, {164, 301, 20}},
       164, 300, static_cast<uint8_t>(pattern(145, 320) - 20), 19},
      {"last pixel, 298 x 560", {{298, 560, 30}}, 298, 560, pattern(298, 560), 29},
      // Outside columns 80..560 and rows 100..298 nothing changes.
      {"column 79", {{200, 79, 30}, {201, 80, 10}}, 200, 79, pattern(200, 79), 30},
      {"column 561", {{200, 561, 30}, {199, 560, 10}}, 200, 561, pattern(200, 561), 30},
      {"row 99", {{99, 300, 30}, {100, 301, 10}}, 99, 300, pattern(99, 300), 30},
      {"row 299", {{299, 300, 30}, {298, 299, 10}}, 299, 300, pattern(299, 300), 30},
  };
  for (const Case& c : cases) {
    FreshMachine();
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) Frame(y, x) = pattern(y, x);
    std::memset(workBufferA, 0, 256000);
    for (const auto& p : c.canvas) Canvas(p[0], p[1]) = static_cast<uint8_t>(p[2]);
    RefractThroughCanvas();
    EXPECT_EQ(Frame(c.y, c.x), c.frame) << c.what;
    EXPECT_EQ(Canvas(c.y, c.x), c.sunk) << c.what;
  }
}

TEST(GreetingsPlasma, ClosingLineIsStampedSixTimesAndFlashesGoOn) {
  StartScene6();
  // Brightest visible pixel of the closing line's image (rows below 299 never fade).
  const GreetingEntry& closing = greetingList[23];
  int peakY = -1, peakX = -1;
  for (int r = 0; r < 50 && peakY < 0; ++r)
    for (int c = 0; c < 320 && closing.y + r <= 298; ++c)
      if (greetingImages[23][r * 320 + c] == 64 && closing.x + c >= 80 && closing.x + c <= 560) {
        peakY = closing.y + r, peakX = closing.x + c;
        break;
      }
  ASSERT_GE(peakY, 0);
  int stamps = 0;
  auto check = [&](int32_t c) {
    ASSERT_TRUE(BordersBlack()) << "clock " << c;
    if (c > 1104 && Canvas(peakY, peakX) == 64) ++stamps;
    if (c % 48 == 0 && c >= 1152 && c <= 1392) {
      for (int r = 0; r < 50 && closing.y + r < 400; ++r)
        for (int x = 0; x < 320; ++x)
          ASSERT_GE(Canvas(closing.y + r, closing.x + x), greetingImages[23][r * 320 + x]) << "clock " << c;
    }
  };
  DriveFrames(0, 1631, check);
  EXPECT_EQ(stamps, 6);
  EXPECT_EQ(greetingNext, 33);

  // The canvas is flat again: the flash at 1632 lies on the bare plasma.
  EXPECT_EQ(std::count(workBufferA + 100 * 640, workBufferA + 299 * 640, 0), 199 * 640);
  const int32_t p1 = plasmaPhase1, p2 = plasmaPhase2;
  const uint8_t p3 = plasmaPhase3, p4 = plasmaPhase4;
  DriveFrames(1632, 1632);
  const std::vector<uint8_t> bare = BarePlasma(p1, p2, p3, p4);
  for (int y = 99; y <= 299; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(Frame(y, x), static_cast<uint8_t>(bare[y * 640 + x] + (x < 630 ? 100 : 0))) << y << "," << x;
  DriveFrames(1633, 1662, check);
  EXPECT_EQ(greetingsShown, 34);
  EXPECT_EQ(greetingNext, 34);
}

// Each frame draws for p1, p2, p3 and p4 in that order; p3 and p4 wrap at 256.
TEST(GreetingsPlasma, PhasesAdvanceByTheirStepsAndFourDrawsInOrder) {
  FreshMachine();
  SetupScene6();
  ResetRandom();
  std::vector<int32_t> draws;
  for (int frame = 0; frame < 300; ++frame)
    for (int n : {5, 5, 5, 2}) draws.push_back(Random(n));
  ResetRandom();
  int32_t p1 = 0, p2 = 445, p3 = 95, p4 = 70;
  for (int frame = 0; frame < 300; ++frame) {
    AdvancePlasmaPhases();
    const int32_t* d = &draws[static_cast<size_t>(4 * frame)];
    p1 += 3 + (d[0] == 0), p2 += 2 + (d[1] == 0), p3 += 1 + (d[2] == 0), p4 += d[3] == 0;
    ASSERT_EQ(plasmaPhase1, p1) << "frame " << frame;
    ASSERT_EQ(plasmaPhase2, p2) << "frame " << frame;
    ASSERT_EQ(plasmaPhase3, p3 % 256) << "frame " << frame;
    ASSERT_EQ(plasmaPhase4, p4 % 256) << "frame " << frame;
  }
  EXPECT_GT(p3, 255) << "the run passes p3's wrap";
}

TEST(GreetingsPlasma, FadeSubtractsHalfTheTicksPast1488AndIsBlackFrom1614) {
  FreshMachine();
  SetupScene6();
  for (int32_t clock : {1400, 1488, 1489, 1490, 1551, 1613, 1614, 1662}) {
    sceneClock = clock;
    FadeOutPalette();
    const int v = clock > 1488 ? (clock - 1488) >> 1 : 0;
    bool black = true;
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(dacTable[i][k], std::max(palette[i][k] - v, 0)) << "clock " << clock << " entry " << i;
        black = black && dacTable[i][k] == 0;
      }
    EXPECT_EQ(black, clock >= 1614) << "clock " << clock;
  }
}

TEST(GreetingsPlasma, GoldenFrames) {
  StartScene6();
  const std::pair<int32_t, const char*> shots[] = {
      {0, "greetings_plasma_0000"}, {48, "greetings_plasma_0048"}, {300, "greetings_plasma_0300"},
      {1160, "greetings_plasma_1160"}, {1560, "greetings_plasma_1560"}};
  int32_t next = 0;
  for (const auto& [clock, name] : shots) {
    DriveFrames(next, clock);
    next = clock + 1;
    ExpectFrameMatchesGolden(name);
  }
}

// The whole show: every scene-6 frame as presented, and the end test that stops it.
TEST(GreetingsPlasma, ShowEndsAtTheFirstTestReading1663AndScreensGoBlackFrom1614) {
  struct Seen {
    int32_t drawnAt;   // sceneClock at the previous poll, so at or before this frame's drawing
    int32_t testedAt;  // sceneClock the end test reads
    bool bordersBlack;
    bool allBlack;
  };
  static std::vector<Seen> seen;
  static void (*polled)() = nullptr;
  static int32_t lastClock = 0;
  static int32_t framesBefore = 0;
  seen.clear();
  FreshMachine();
  polled = pcHost.keyboardPolled;
  pcHost.keyboardPolled = [] {
    polled();
    if (showPhase != 6) {
      lastClock = 0;
      framesBefore = framesShown;
      return;
    }
    static uint8_t pixels[256000];
    uint8_t rgb[256][3];
    PcSnapshotIndexed(pixels, rgb);
    Seen s{lastClock, sceneClock, true, true};
    for (int i = 0; i < 256000; ++i) {
      const bool dark = rgb[pixels[i]][0] == 0 && rgb[pixels[i]][1] == 0 && rgb[pixels[i]][2] == 0;
      if ((i < 99 * 640 || i >= 300 * 640) && pixels[i] != 0) s.bordersBlack = false;
      if (!dark) s.allBlack = false;
    }
    seen.push_back(s);
    lastClock = sceneClock;
  };
  const char* argv[] = {"tavo"};
  SetArguments(1, argv);
  randomizeFixed = true;
  randomizeSeed = 1;
  ASSERT_EQ(RunProgram(), 0);

  ASSERT_GT(seen.size(), 1000u);
  EXPECT_EQ(framesShown - framesBefore, static_cast<int32_t>(seen.size()));
  for (size_t i = 0; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    ASSERT_TRUE(s.bordersBlack) << "frame " << i;
    if (s.drawnAt >= 1614) {
      ASSERT_TRUE(s.allBlack) << "frame " << i;
    }
    if (s.testedAt < 1550) {
      ASSERT_FALSE(s.allBlack) << "frame " << i;
    }
    if (i + 1 < seen.size()) {
      ASSERT_LT(s.testedAt, 1663) << "frame " << i;
    }
  }
  EXPECT_GE(seen.back().testedAt, 1663);
  EXPECT_NE(test_support::CapturedText().find("Average framerate : "), std::string::npos);
}

TEST(GreetingsPlasma, EscEndsTheShowAfterTheFrameThatSawIt) {
  ASSERT_EQ(test_support::RunShow({"--seed", "1", "--stop-at", "9400"}), 0);
  EXPECT_EQ(showPhase, 6);
  EXPECT_GE(showClock, 9400);
  EXPECT_LE(showClock, 9403);
  EXPECT_NE(test_support::CapturedText().find("Average framerate : "), std::string::npos);
}
