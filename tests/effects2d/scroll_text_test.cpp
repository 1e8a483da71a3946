// The scroll text: where each word lands, the in-place strip blur, release, decay and overlay.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects2d/effects2d.h"
#include "platform/machine.h"
#include "show/show.h"
#include "test_support.h"

namespace {

// Every case starts from a power-on program: the canvas, the strip and the counters are shared.
class ScrollText : public ::testing::Test {
 protected:
  void SetUp() override { test_support::FreshMachine(); }
};

constexpr int stripBytes = 36 * 640;

// The strip blur as the show sweeps it, for building expected strips.
void ReferenceBlur(uint8_t* s) {
  for (int y = 1; y <= 33; ++y)
    for (int x = 1; x <= 638; ++x) {
      uint8_t* p = s + y * 640 + x;
      *p = static_cast<uint8_t>((p[-1] + p[1] + p[-640] + p[640]) >> 2);
    }
}

TEST_F(ScrollText, TextAndField) {
  EXPECT_EQ(scrollText.length, 249);
  for (int i = 249; i < 255; ++i) EXPECT_EQ(scrollText.chars[i], ' ');
  EXPECT_EQ(std::string(scrollText.chars, 17), "You over there.. ");
  EXPECT_EQ(std::string(scrollText.chars + 243, 6), "can...");
  EXPECT_EQ(scrollWordTimes[0], 0);
  EXPECT_EQ(scrollWordTimes[49], 3232);
}

TEST_F(ScrollText, WordsLandInTheirColumns) {
  const struct {
    int k;
    const char* word;
    int x;
  } cases[] = {
      {0, "You", 10},       // position 1 is column 1
      {1, " over", 40},
      {6, " are", 1},       // would cross column 31: moved to the left edge
      {7, " just", 30},     // column 3 as its position gives, right after the moved word
      {10, " introduction..", 1},
      {11, " ", 40},        // a doubled space: a word of one space
      {48, " can...", 190},  // closed by the space after the text
  };
  static uint8_t expected[stripBytes];
  for (const auto& c : cases) {
    std::memset(workBufferB, 0, stripBytes);
    std::memset(expected, 0, stripBytes);
    scrollWordCount = static_cast<uint16_t>(c.k);
    ScrollTextAddWord(workBufferB);
    DrawText640(expected, static_cast<uint16_t>(c.x), 1, MakeShortString(c.word), 2, 10, 50);
    ReferenceBlur(expected);
    EXPECT_EQ(std::memcmp(workBufferB, expected, stripBytes), 0) << "word " << c.k;
    EXPECT_EQ(scrollWordCount, c.k + 1);
  }
}

TEST_F(ScrollText, BlurRunsInPlaceInSweepOrder) {
  // One bright pixel, then a word that draws nothing: only the blur acts.
  workBufferB[10 * 640 + 100] = 64;
  scrollWordCount = 11;
  ScrollTextAddWord(workBufferB);
  const struct {
    int y, x, v;
  } cells[] = {{9, 100, 16}, {9, 101, 4}, {9, 102, 1}, {9, 103, 0}, {10, 99, 16}, {10, 100, 8},
               {10, 101, 3}, {10, 102, 1}, {11, 99, 4}, {11, 100, 3}, {11, 101, 1}, {12, 99, 1},
               {12, 100, 1}, {13, 100, 0}, {9, 99, 0}, {11, 98, 0}};
  for (const auto& c : cells) EXPECT_EQ(workBufferB[c.y * 640 + c.x], c.v) << c.y << "," << c.x;
  int sum = 0;
  for (int i = 0; i < stripBytes; ++i) sum += workBufferB[i];
  EXPECT_EQ(sum, 16 + 4 + 1 + 16 + 8 + 3 + 1 + 4 + 3 + 1 + 1 + 1);
  EXPECT_EQ(scrollWordCount, 12);
}

TEST_F(ScrollText, BlurCoversRowsOneToThirtyThreeAndColumnsOneTo638) {
  // Bright pixels on the edge lines: they feed their inner neighbours but are never blurred.
  const int seeds[][2] = {{0, 200}, {34, 300}, {20, 0}, {20, 639}};
  for (const auto& s : seeds) workBufferB[s[0] * 640 + s[1]] = 64;
  scrollWordCount = 11;  // a single-space word: only the blur acts
  ScrollTextAddWord(workBufferB);
  const struct {
    int y, x, v;
  } lit[] = {{0, 200, 64},  {1, 200, 16},  {1, 201, 4},  {1, 202, 1},  {2, 200, 4},  {2, 201, 2},
             {3, 200, 1},   {20, 0, 64},   {20, 1, 16},  {20, 2, 4},   {20, 3, 1},   {20, 638, 16},
             {20, 639, 64}, {21, 1, 4},    {21, 2, 2},   {21, 638, 4}, {22, 1, 1},   {22, 638, 1},
             {33, 300, 16}, {33, 301, 4},  {33, 302, 1}, {34, 300, 64}};
  static uint8_t expected[stripBytes + 640];  // one row more: row 36 stays untouched too
  for (const auto& c : lit) expected[c.y * 640 + c.x] = static_cast<uint8_t>(c.v);
  for (int i = 0; i < stripBytes + 640; ++i)
    ASSERT_EQ(workBufferB[i], expected[i]) << "row " << i / 640 << " column " << i % 640;
}

TEST_F(ScrollText, NothingAfterTheLastWord) {
  scrollWordCount = 49;
  workBufferB[640 + 5] = 40;
  ScrollTextAddWord(workBufferB);
  EXPECT_EQ(scrollWordCount, 49);
  EXPECT_EQ(workBufferB[640 + 5], 40);  // no blur either
}

TEST_F(ScrollText, OneWordAFrameUntilTheTimetableCatchesUp) {
  const struct {
    int clock, frames, index;
  } steps[] = {
      {0, 1, 0},    // released only once the clock exceeds the entry
      {1, 1, 1},
      {500, 10, 7},  // entries 48..416 passed at once: one a frame, then wait for 576
      {4000, 50, 50},
  };
  for (const auto& s : steps) {
    sceneClock = s.clock;
    for (int f = 0; f < s.frames; ++f) ScrollTextFrame(sceneClock.load());
    EXPECT_EQ(scrollTimeIndex, s.index) << "clock " << s.clock;
    EXPECT_EQ(scrollWordCount, s.index < 49 ? s.index : 49);
  }
}

TEST_F(ScrollText, DecayAndOrOverlay) {
  scrollTimeIndex = 50;  // no release
  const struct {
    uint8_t strip, frame, stripAfter, frameAfter;
  } cases[] = {
      {0, 0x0f, 0, 0x0f}, {1, 0x0f, 0, 0x0f}, {2, 0x0f, 0, 0x0f},
      {3, 0x0e, 1, 0x0f}, {50, 0x0f, 48, 0x3f}, {0x32, 0xc0, 0x30, 0xf0}, {255, 0, 253, 253},
  };
  const int n = sizeof cases / sizeof cases[0];
  for (int i = 0; i < n; ++i) {
    const int at = 35 * 640 + 600 + i;  // last strip row
    workBufferB[at] = cases[i].strip;
    frameBuffer[at] = cases[i].frame;
  }
  workBufferB[36 * 640] = 50;  // below the strip: neither decayed nor laid over
  frameBuffer[36 * 640] = 1;
  ScrollTextFrame(sceneClock.load());
  for (int i = 0; i < n; ++i) {
    const int at = 35 * 640 + 600 + i;
    EXPECT_EQ(workBufferB[at], cases[i].stripAfter) << i;
    EXPECT_EQ(frameBuffer[at], cases[i].frameAfter) << i;
  }
  EXPECT_EQ(workBufferB[36 * 640], 50);
  EXPECT_EQ(frameBuffer[36 * 640], 1);
}

}  // namespace
