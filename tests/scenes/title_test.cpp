// The title scene driven directly on a fresh headless machine with a fixed seed.
#include <cstdlib>
#include <vector>

#include "scenes/scenes.h"
#include "scenes/title.h"
#include "show_goldens.h"
#include "test_support.h"

namespace {
// The whole state of the generator. Saving it lets a test take the draws a call is about to make,
// put the state back and then make the call.
struct RandomState {
  int32_t seed, last;
  bool pending;
};
RandomState SaveRandom() { return {randSeed, lastSeed, reseedPending}; }
void RestoreRandom(const RandomState& s) { randSeed = s.seed, lastSeed = s.last, reseedPending = s.pending; }

void PreparedTitle() {
  test_support::FreshMachine();
  randomizeFixed = true;
  randomizeSeed = 1;
  // The seed comes first because PrepareTitle draws its noise from the generator.
  Randomize();
  BuildSinCosTables();
  PrepareTitle();
  ResetTitleAnimation();
}

void DrawAt(int32_t clock) {
  sceneClock = clock;
  DrawTitleFrame();
}

// Here the column comes before the row, the reverse of the helper in the flight tests.
uint8_t Pixel(const uint8_t* image, int x, int y) { return image[y * 640 + x]; }

struct Rgb {
  int r, g, b;
};
Rgb Dac(int i) {
  uint8_t r, g, b;
  GetDacEntry(i, r, g, b);
  return {r, g, b};
}
}  // namespace

TEST(TitlePreparation, ReliefTextureIsSmoothedNoiseWithFixedBorders) {
  test_support::FreshMachine();
  randomizeFixed = true;
  randomizeSeed = 1;
  Randomize();
  const RandomState before = SaveRandom();
  PrepareTitle();
  // Row 0, column 0 and column 529 are never smoothed: they keep the first draws.
  RestoreRandom(before);
  std::vector<int> draws;
  // The noise is drawn row by row, 530 values to a row, so the pixel at x, y took draw y * 530 +
  // x. Row 399 and the columns from 530 on get no draw and stay 0.
  for (int i = 0; i < 399 * 530; ++i) draws.push_back(Random(100));
  for (int x = 0; x < 530; ++x) EXPECT_EQ(Pixel(workBufferA, x, 0), draws[x]) << x;
  for (int y = 0; y < 399; ++y) {
    EXPECT_EQ(Pixel(workBufferA, 0, y), draws[y * 530]) << y;
    EXPECT_EQ(Pixel(workBufferA, 529, y), draws[y * 530 + 529]) << y;
  }
  long roughness = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int v = Pixel(workBufferA, x, y);
      if (y == 399 || x >= 530) {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
      ASSERT_LE(v, 99);
      // The range keeps both pixels of a pair inside the smoothed area, as the raw borders would
      // add to the sum. It holds 397 * 527 pairs, the divisor used below.
      if (y >= 1 && y <= 397 && x >= 1 && x <= 527) roughness += std::abs(v - Pixel(workBufferA, x + 1, y));
    }
  }
  // Raw draws differ from their neighbour by 33 on average; 13 passes leave a cloud.
  EXPECT_LT(roughness / (397 * 527), 3);
}

TEST(TitlePreparation, PaletteSamplesInTableAndOnTheDac) {
  PreparedTitle();
  // The three components fill up in turn: red reaches 63 at entry 48 and green at 63. Blue is 24
  // at entry 48 and gains one an entry from there, so it is full at 87, and the entries checked
  // after that are white.
  const struct {
    int entry;
    Rgb colour;
  } cases[] = {{0, {0, 0, 0}},        {8, {10, 8, 4}},      {16, {21, 16, 8}},    {32, {42, 32, 16}},
               {48, {63, 48, 24}},    {63, {63, 63, 39}},   {64, {63, 63, 40}},   {70, {63, 63, 46}},
               {86, {63, 63, 62}},    {87, {63, 63, 63}},   {127, {63, 63, 63}},  {200, {63, 63, 63}},
               {255, {63, 63, 63}}};
  for (const auto& c : cases) {
    const Rgb dac = Dac(c.entry);
    EXPECT_EQ(dac.r, c.colour.r) << c.entry;
    EXPECT_EQ(dac.g, c.colour.g) << c.entry;
    EXPECT_EQ(dac.b, c.colour.b) << c.entry;
    EXPECT_EQ(palette[c.entry][0], c.colour.r) << c.entry;
    EXPECT_EQ(palette[c.entry][1], c.colour.g) << c.entry;
    EXPECT_EQ(palette[c.entry][2], c.colour.b) << c.entry;
  }
}

TEST(TitleFrame, PhasesAdvanceByThreeDrawsInOrder) {
  PreparedTitle();
  for (int frame = 0; frame < 40; ++frame) {
    const RandomState before = SaveRandom();
    const uint8_t a = phaseA, c = phaseC;
    const uint32_t b = phaseB;
    RestoreRandom(before);
    // The declarations are evaluated from left to right, so this line fixes the order of the
    // draws: phaseA, phaseC, phaseB. The steps are 8 to 10, 2 or 3, and 4 to 7.
    const int da = Random(3) + 8, dc = Random(2) + 2, db = Random(4) + 4;
    RestoreRandom(before);
    DrawAt(2 * frame);
    // The two byte phases wrap at 256, so the expected sum is cut to a byte as well; phaseB has 32
    // bits.
    EXPECT_EQ(phaseA, static_cast<uint8_t>(a + da));
    EXPECT_EQ(phaseC, static_cast<uint8_t>(c + dc));
    EXPECT_EQ(phaseB, b + static_cast<uint32_t>(db));
  }
}

TEST(TitleFrame, ReliefFillsItsColumnDarkAtFirstAndDimmerAwayFromTheCentre) {
  PreparedTitle();
  DrawAt(0);
  int brightest = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int v = Pixel(frameBuffer, x, y);
      if (y < 10 || y > 381 || x < 240 || x > 400) {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
      // The relief has half the vertical resolution: an odd row repeats the even row above it.
      if (y % 2 == 1) {
        ASSERT_EQ(v, Pixel(frameBuffer, x, y - 1)) << x << "," << y;
      }
      brightest = std::max(brightest, v);
    }
  }
  EXPECT_LE(brightest, 99 + 31 - 100);  // every value lowered by 100 at tick 0

  for (int clock = 100; clock <= 900; clock += 200) {
    DrawAt(clock);
    int centre = 0, edges = 0;
    // The brightest of a hundred rows is taken, because a single pixel of the noise may be dark
    // even in the centre.
    for (int y = 282; y <= 381; ++y) {  // below the text
      centre = std::max<int>(centre, Pixel(frameBuffer, 320, y));
      edges = std::max<int>({edges, Pixel(frameBuffer, 240, y), Pixel(frameBuffer, 400, y)});
    }
    EXPECT_LE(edges, 99 + 31 - 80) << clock;
    EXPECT_GT(centre, edges + 40) << clock;
  }
}

TEST(TitleFrame, FadeToWhiteRaisesTheDacNotThePalette) {
  PreparedTitle();
  uint8_t kept[256][3];
  std::copy(&palette[0][0], &palette[0][0] + 768, &kept[0][0]);
  const struct {
    int32_t clock;
    int raise;
  } cases[] = {{950, 0}, {954, 1}, {1000, 12}, {1201, 62}, {1202, 63}};
  // The raise is (clock - 950) / 4 rounded down, so 1000 gives 12 and 1202 gives 63, which turns
  // even black into white. It is added to the unchanged palette each time; raising the table
  // itself would add up from frame to frame.
  for (const auto& c : cases) {
    DrawAt(c.clock);
    for (int i = 0; i < 256; ++i) {
      const Rgb dac = Dac(i);
      const int expect[3] = {std::min(kept[i][0] + c.raise, 63), std::min(kept[i][1] + c.raise, 63),
                             std::min(kept[i][2] + c.raise, 63)};
      ASSERT_EQ(dac.r, expect[0]) << c.clock << " entry " << i;
      ASSERT_EQ(dac.g, expect[1]) << c.clock << " entry " << i;
      ASSERT_EQ(dac.b, expect[2]) << c.clock << " entry " << i;
    }
    ASSERT_TRUE(std::equal(&palette[0][0], &palette[0][0] + 768, &kept[0][0]));
  }
}

namespace {
// Everything that is put back before a frame is drawn again at another clock. With generator,
// phases and frame equal, two frames have the same relief and can be compared pixel by pixel.
struct TitleState {
  RandomState random;
  uint8_t a, c;
  uint32_t b;
  std::vector<uint8_t> frame;
};
TitleState SaveTitle() { return {SaveRandom(), phaseA, phaseC, phaseB, {frameBuffer, frameBuffer + 256000}}; }
void RestoreTitle(const TitleState& s) {
  RestoreRandom(s.random);
  phaseA = s.a, phaseC = s.c, phaseB = s.b;
  std::copy(s.frame.begin(), s.frame.end(), frameBuffer);
}
}  // namespace

TEST(TitleFrame, TextLinesGrowInBandByBandOverTheRelief) {
  PreparedTitle();
  // Ten frames move the phases on from their reset values before the state is saved.
  for (int clock = 100; clock < 110; ++clock) DrawAt(clock);
  const TitleState start = SaveTitle();
  DrawAt(200);
  const std::vector<uint8_t> base(frameBuffer, frameBuffer + 256000);  // no text yet
  // Rows from..to of columns 210..420 are the plain relief or the relief under full text.
  const struct {
    int32_t clock;
    int fullFrom, fullTo;  // rows composited at full strength (fullTo < fullFrom: none)
    int plainFrom, plainTo;
  } cases[] = {{249, 0, -1, 89, 280}, {400, 89, 157, 158, 280}, {692, 90, 219, 220, 280}, {984, 90, 280, 0, -1}};
  for (const auto& c : cases) {
    RestoreTitle(start);
    DrawAt(c.clock);
    // These columns reach past the relief, which covers 240 to 400, so the text is also checked
    // where it stands on black.
    for (int x = 210; x <= 420; ++x) {
      for (int y = c.fullFrom; y <= c.fullTo; ++y) {
        const int i = y * 640 + x;
        // Text and relief are not added: the brighter of the two is shown, so the text cannot
        // darken the relief.
        ASSERT_EQ(frameBuffer[i], std::max(base[i], workBufferB[i])) << c.clock << ": " << x << "," << y;
      }
      for (int y = c.plainFrom; y <= c.plainTo; ++y) {
        const int i = y * 640 + x;
        ASSERT_EQ(frameBuffer[i], base[i]) << c.clock << ": " << x << "," << y;
      }
    }
  }
}

// The last tick, 1150, lies in the fade to white that starts after 950.
TEST(TitleShow, GoldenFrames) { ExpectShowMatchesGoldens("title", 0, {40, 330, 620, 900, 1150}); }
