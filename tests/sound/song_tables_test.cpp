// The built-in song: the fixed frame (order list, instrument entries, sample slots), the cell
// invariants every pattern keeps, and the whole song rendered without a wrap in the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound/song.h"
#include "sound/sound.h"

namespace {

uint16_t Word(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
const uint8_t* Cell(int p, int r, int c) { return musicPatterns + p * 1536 + r * 24 + c * 6; }

TEST(SongTables, FixedFrame) {
  const uint8_t order[28] = {0,  1,  2,  3,  4,  5,  6,  6,  6,  7,  4,  9,  8,  10,
                             10, 10, 11, 13, 13, 15, 15, 13, 16, 14, 12, 12, 12, 12};
  EXPECT_EQ(orderLength, 28);
  EXPECT_TRUE(std::equal(order, order + 28, orderList));
  const uint8_t entries[5][4] = {{0xC8, 0x0B, 0xC8, 0x0B},   // 3016, loop 3016
                                 {0x04, 0x06, 0x00, 0x00},   // 1540
                                 {0xBC, 0x08, 0x00, 0x00},   // 2236
                                 {0xAE, 0x07, 0x00, 0x00},   // 1966
                                 {0xBA, 0x0C, 0xBA, 0x0C}};  // 3258, loop 3258
  for (int n = 1; n <= 31; ++n)
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(instrumentTable[(n - 1) * 4 + b], n <= 5 ? entries[n - 1][b] : 0) << "instrument " << n;
  // Every instrument sounds, and its slot is zero past its length.
  for (int n = 1; n <= 5; ++n) {
    const int8_t* slot = sampleBank + (n - 1) * 3260;
    const int length = Word(instrumentTable + (n - 1) * 4);
    EXPECT_TRUE(std::any_of(slot, slot + length, [](int8_t s) { return std::abs(s) > 40; })) << n;
    EXPECT_TRUE(std::all_of(slot + length, slot + 3260, [](int8_t s) { return s == 0; })) << n;
  }
}

// The cells of the first flash of the main theme, byte for byte: instrument and period
// little-endian, then volume and marker, at p * 1536 + r * 24 + c * 6.
TEST(SongTables, CellLayout) {
  struct Case {
    int channel;
    uint8_t bytes[6];
  } cases[] = {
      {0, {0x02, 0x00, 0x4C, 0x05, 64, 0}},   // E-0 kick, no volume given
      {1, {0x01, 0x00, 0xC1, 0x03, 62, 12}},  // A#0 bass at 62
      {2, {0x04, 0x00, 0x01, 0x05, 64, 12}},  // F-0 snare at 64, given
      {3, {0x05, 0x00, 0x1D, 0x01, 64, 12}},  // G-2 strings at 64, given
  };
  for (const Case& c : cases)
    EXPECT_TRUE(std::equal(c.bytes, c.bytes + 6, musicPatterns + 4 * 1536 + 16 * 24 + c.channel * 6))
        << "channel " << c.channel;
  const uint8_t* held = musicPatterns + 4 * 1536 + 17 * 24 + 1 * 6;  // the next row carries 62
  EXPECT_EQ(Word(held), 0);
  EXPECT_EQ(held[4], 62);
  EXPECT_EQ(held[5], 12);
}

// A looped instrument rejoins its start without a jump bigger than its own steps.
TEST(SongTables, LoopsAreSeamless) {
  for (int n : {1, 5}) {
    const int8_t* s = sampleBank + (n - 1) * 3260;
    const int length = Word(instrumentTable + (n - 1) * 4);
    int largestStep = 0;
    for (int i = 1; i < length; ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s[0] - s[length - 1]), largestStep) << "instrument " << n;
    EXPECT_LE(std::abs(s[0]), largestStep) << "instrument " << n;
  }
}

TEST(SongTables, CellsKeepTheFormat) {
  for (int p = 0; p < 17; ++p)
    for (int c = 0; c < 4; ++c) {
      bool inForce = false;
      for (int r = 0; r < 64; ++r) {
        const uint8_t* cell = Cell(p, r, c);
        const int instrument = Word(cell), period = Word(cell + 2), volume = cell[4], marker = cell[5];
        SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << r << " channel " << c);
        if (instrument != 0) {
          EXPECT_GE(instrument, 1);
          EXPECT_LE(instrument, 6);
          EXPECT_GE(period, 107);
          EXPECT_LE(period, 1356);
        }
        EXPECT_LE(volume, 64);
        EXPECT_TRUE(marker == 0 || marker == 12);
        if (marker == 0) {
          EXPECT_EQ(volume, 64);
        }
        // A volume setting stays in force until a new note ends it, and none carries
        // over from the previous pattern.
        if (instrument == 0 && inForce) {
          EXPECT_EQ(marker, 12);
        }
        inForce = marker == 12;
      }
    }
}

// Renders every pattern with the show's renderer and checks each mixed value before the
// byte is formed; also that no order entry is silent and the song uses real range.
TEST(SongTables, MixNeverWraps) {
  const SongTables song = {musicPatterns, instrumentTable, sampleBank, sampleSlots * sampleSlotBytes};
  static uint8_t out[patternSamples];
  int peak = 0;
  for (int p = 0; p < 17; ++p) {
    RenderPattern(song, p, out);
    int low = 0, high = 0;
    for (int i = 0; i < patternSamples; ++i) {
      const int m =
          (channelScratch[0][i] + channelScratch[1][i] + channelScratch[2][i] + channelScratch[3][i]) / 3;
      low = std::min(low, m), high = std::max(high, m);
    }
    EXPECT_GE(low, -128) << "pattern " << p;
    EXPECT_LE(high, 127) << "pattern " << p;
    EXPECT_GT(high - low, 60) << "pattern " << p << " is nearly silent";
    peak = std::max({peak, high, -low});
  }
  EXPECT_GE(peak, 90) << "the song is too quiet";
}

// The show flashes its picture on these rows (order entry, row); each falls on a struck
// row of the music, clearly louder than the pattern's typical row.
TEST(SongTables, FlashesFallOnAccents) {
  const int cues[][2] = {{0, 41},  {1, 26},  {2, 11},  {3, 16},  {4, 16},  {5, 16},  {6, 16},
                         {8, 16},  {9, 48},  {10, 16}, {10, 48}, {11, 32}, {12, 19}, {21, 2},
                         {22, 54}, {23, 49}, {23, 57}, {24, 1},  {24, 9},  {24, 17}, {24, 25},
                         {24, 33}, {24, 41}, {24, 49}, {24, 57}};
  const SongTables song = {musicPatterns, instrumentTable, sampleBank, sampleSlots * sampleSlotBytes};
  static uint8_t out[patternSamples];
  for (const auto& cue : cues) {
    RenderPattern(song, orderList[cue[0]], out);
    std::vector<double> rowLevel(64);
    for (int r = 0; r < 64; ++r) {
      double sq = 0.0;
      for (int k = 0; k < samplesPerRow; ++k)
        sq += (out[r * samplesPerRow + k] - 128.0) * (out[r * samplesPerRow + k] - 128.0);
      rowLevel[r] = std::sqrt(sq / samplesPerRow);
    }
    std::vector<double> sorted = rowLevel;
    std::nth_element(sorted.begin(), sorted.begin() + 32, sorted.end());
    EXPECT_GT(rowLevel[cue[1]], 1.5 * sorted[32]) << "entry " << cue[0] << " row " << cue[1];
  }
}

}  // namespace
