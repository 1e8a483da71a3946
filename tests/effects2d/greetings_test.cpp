// The greeting list, its glow images, stamping onto the canvas and the release timetable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects2d/effects2d.h"
#include "platform/machine.h"
#include "show/show.h"
#include "test_support.h"

namespace {

// Every case starts from a power-on program: the canvas, the strip and the counters are shared.
class Greetings : public ::testing::Test {
 protected:
  void SetUp() override { test_support::FreshMachine(); }
};

std::string Text(int k) { return std::string(greetingList[k].chars, greetingList[k].length); }

TEST_F(Greetings, ListLayoutAndFit) {
  const int table[24][3] = {
      {3, 215, 170}, {3, 90, 150},  {3, 370, 210}, {3, 280, 250}, {3, 350, 124}, {3, 300, 190},
      {3, 110, 220}, {3, 330, 103}, {3, 150, 139}, {2, 283, 197}, {3, 346, 242}, {3, 230, 260},
      {3, 310, 136}, {3, 110, 185}, {3, 410, 220}, {3, 200, 103}, {3, 170, 197}, {3, 280, 139},
      {3, 333, 200}, {3, 230, 262}, {3, 440, 148}, {3, 80, 178},  {3, 210, 110}, {2, 170, 260}};
  EXPECT_EQ(Text(0), "We greet :");
  EXPECT_EQ(greetingList[9].length, 12);
  EXPECT_EQ(greetingList[23].length, 20);
  for (int k = 0; k < 24; ++k) {
    const GreetingEntry& e = greetingList[k];
    EXPECT_EQ(e.scale, table[k][0]) << k;
    EXPECT_EQ(e.x, table[k][1]) << k;
    EXPECT_EQ(e.y, table[k][2]) << k;
    EXPECT_EQ(e.advance, 8) << k;
    if (e.scale == 3) {
      EXPECT_LE(e.length, 12) << k;
    }
    for (int i = 0; i < 30; ++i) {
      if (i < e.length) {
        EXPECT_TRUE(e.chars[i] >= 32 && e.chars[i] <= 122) << k;
      } else {
        EXPECT_EQ(e.chars[i], ' ') << k;
      }
    }
    // Every set pixel, placed at font pixel x = 1, lies left of column 319 (never touched by
    // the glow passes).
    for (int i = 0; i < e.length; ++i)
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c)
          if (font8x16[(e.chars[i] - 32) * 16 + r] & (0x80 >> c)) {
            EXPECT_LE((1 + 8 * i + c + 1) * e.scale - 1, 318) << k << " char " << i;
          }
  }
  for (int k = 1; k < 24; ++k)
    for (int j = 0; j < k; ++j) EXPECT_NE(Text(k), Text(j));
}

TEST_F(Greetings, GlowReachBordersAndProfile) {
  BuildGreetingImages();
  static uint8_t text[greetingBytes];
  for (int k = 0; k < 24; ++k) {
    const GreetingEntry& e = greetingList[k];
    std::memset(text, 0, sizeof text);
    DrawText320(text, 1, 0, MakeShortString(std::string_view(e.chars, e.length)), e.scale, 8, 64);
    const uint8_t* image = greetingImages[k];
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint8_t v = image[y * 320 + x];
        ASSERT_LE(v, 64);
        if (y == 0 || y == 49 || x == 0 || x == 319) {
          ASSERT_EQ(v, 0) << k;
        }
        if (text[y * 320 + x]) {
          ASSERT_GT(v, 0) << k << " text pixel " << x << "," << y;
        }
        if (v == 0) continue;
        bool near = false;  // a text pixel within city-block distance 3
        for (int dy = -3; dy <= 3 && !near; ++dy)
          for (int dx = std::abs(dy) - 3; dx <= 3 - std::abs(dy) && !near; ++dx) {
            const int yy = y + dy, xx = x + dx;
            near = yy >= 0 && yy < 50 && xx >= 0 && xx < 320 && text[yy * 320 + xx];
          }
        ASSERT_TRUE(near) << k << " at " << x << "," << y;
      }
  }
  // Across the straight left edge of the heading's W (text from column 3, rows 6..32): one
  // pixel of thickening, then two softenings.
  const uint8_t profile[] = {0, 20, 44, 60, 64};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(greetingImages[0][18 * 320 + x], profile[x]) << x;
}

TEST_F(Greetings, StampTakesTheMaximumAndCutsAtTheRightEdge) {
  // Entry 20 sits at (440, 148): only image columns 0..199 fit.
  std::memset(greetingImages[20], 64, greetingBytes);
  greetingImages[20][5 * 320 + 10] = 20;
  workBufferA[(148 + 5) * 640 + 450] = 30;  // brighter than the image there: kept
  workBufferA[(148 + 6) * 640 + 450] = 63;  // darker than the image: raised
  StampGreeting(20);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = y >= 148 && y < 198 && x >= 440;
      uint8_t want = inside ? 64 : 0;
      if (y == 153 && x == 450) want = 30;
      ASSERT_EQ(workBufferA[y * 640 + x], want) << x << "," << y;
    }
}

TEST_F(Greetings, RestampRestoresAFadedEntry) {
  BuildGreetingImages();
  StampGreeting(5);
  for (int i = 0; i < screenBytes; ++i)
    if (workBufferA[i] > 0) workBufferA[i] = static_cast<uint8_t>(workBufferA[i] / 2);
  StampGreeting(5);
  const GreetingEntry& e = greetingList[5];
  for (int r = 0; r < 50; ++r)
    EXPECT_EQ(std::memcmp(workBufferA + (e.y + r) * 640 + e.x, greetingImages[5] + r * 320, 320), 0);
}

// Which entry, if any, a release step stamped: the canvas is cleared before each step and
// compared with a stamp of each entry on its own.
int StampedBy(int clock, bool& boundary) {
  static uint8_t alone[greetingCount][screenBytes];
  static bool ready = false;
  if (!ready) {
    for (int k = 0; k < greetingCount; ++k) {
      std::memset(workBufferA, 0, screenBytes);
      StampGreeting(static_cast<uint8_t>(k));
      std::memcpy(alone[k], workBufferA, screenBytes);
    }
    ready = true;
  }
  std::memset(workBufferA, 0, screenBytes);
  sceneClock = clock;
  boundary = GreetingReleaseStep(sceneClock.load());
  for (int k = 0; k < greetingCount; ++k)
    if (std::memcmp(workBufferA, alone[k], screenBytes) == 0) return k;
  for (int i = 0; i < screenBytes; ++i)
    if (workBufferA[i]) return -2;  // something else was drawn
  return -1;
}

TEST_F(Greetings, ReleaseTimetable) {
  BuildGreetingImages();
  const struct {
    int clock;
    bool boundary;
    int stamped;
  } frames[] = {
      {0, false, -1},   {47, false, -1}, {48, true, 0},   {60, false, -1},
      {200, true, 1},   {200, true, 2},  {200, true, 3},  {200, false, -1},  // one a frame
      {1104, true, 4},
  };
  for (const auto& f : frames) {
    bool boundary = false;
    EXPECT_EQ(StampedBy(f.clock, boundary), f.stamped) << "clock " << f.clock;
    EXPECT_EQ(boundary, f.boundary) << "clock " << f.clock;
  }
  // Catch up to entry 22, then the closing line six times, then only the signal.
  greetingsShown = 22;
  greetingNext = 22;
  const int tail[] = {22, 23, 23, 23, 23, 23, 23, -1, -1};
  for (int i = 0; i < 9; ++i) {
    bool boundary = false;
    EXPECT_EQ(StampedBy(48 * (23 + i), boundary), tail[i]) << i;
    EXPECT_TRUE(boundary);
  }
  EXPECT_EQ(greetingNext, 31);
}

}  // namespace
