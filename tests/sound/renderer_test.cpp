// The prerenderer on small song fixtures: rates, the positions of a note's life, the
// pattern boundary, volumes and the mix.
#include <cstring>

#include "sound/song.h"
#include "sound/sound.h"
#include "test_support.h"

namespace {
struct Fixture {
  uint8_t patterns[2 * patternBytes] = {};
  uint8_t instruments[instrumentCount * 4] = {};
  int8_t samples[sampleSlots * sampleSlotBytes] = {};

  void Instrument(int n, uint16_t length, uint16_t loop) {
    uint8_t* e = instruments + (n - 1) * 4;
    e[0] = static_cast<uint8_t>(length), e[1] = static_cast<uint8_t>(length >> 8);
    e[2] = static_cast<uint8_t>(loop), e[3] = static_cast<uint8_t>(loop >> 8);
  }
  // A note from row `from` whose volume holds through row `to`.
  void Note(int p, int c, int from, int to, uint16_t instrument, uint16_t period, uint8_t volume) {
    for (int r = from; r <= to; ++r) {
      uint8_t* cell = patterns + p * patternBytes + r * 24 + c * 6;
      if (r == from) {
        cell[0] = static_cast<uint8_t>(instrument), cell[1] = static_cast<uint8_t>(instrument >> 8);
        cell[2] = static_cast<uint8_t>(period), cell[3] = static_cast<uint8_t>(period >> 8);
      }
      cell[4] = volume;
    }
  }
  void Volume(int p, int c, int r, uint8_t volume) { patterns[p * patternBytes + r * 24 + c * 6 + 4] = volume; }
  SongTables Tables() const { return {patterns, instruments, samples, static_cast<int>(sizeof samples)}; }
};

// Recognisable, never-zero sample bytes: index i of a slot holds 1 + i % 127.
int8_t Ramp(int i) { return static_cast<int8_t>(1 + i % 127); }

void FillRamp(Fixture& f, int n) {
  for (int i = 0; i < sampleSlotBytes; ++i) f.samples[(n - 1) * sampleSlotBytes + i] = Ramp(i);
}

uint8_t out[patternSamples];

int Scratch(int c, int row, int k) { return channelScratch[c][row * samplesPerRow + k]; }
}  // namespace

TEST(Renderer, RatesFromPeriods) {
  const uint16_t periods[] = {856, 428, 107, 1356, 254, 54};
  const uint16_t rates[] = {4096, 8192, 32768, 2586, 13804, 64929};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(NoteRate(periods[i]), rates[i]) << periods[i];
}

TEST(Renderer, LoopedInstrumentAtPeriod856ThroughItsAges) {
  Fixture f;
  f.Instrument(1, 3016, 3016);
  FillRamp(f, 1);
  f.Note(0, 2, 0, 63, 1, 856, 64);  // row = age
  RenderPattern(f.Tables(), 0, out);
  struct Case {
    int age, k, index;  // index -1: silent
  };
  const Case cases[] = {
      {0, 0, 0},       {0, 1023, 491},  {1, 0, 492},     {5, 1023, 2951},  // 2460 + 491
      {6, 132, 3015},  {6, 133, -1},    {6, 140, -1},    {6, 141, 4},      // (2952 + 68) mod 3016
      {6, 1023, 427},  {7, 0, 428},     {8, 0, 920},     {8, 1023, 1411},  // from age 7 all looped
      {63, 0, (492 * 63) % 3016},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Scratch(2, c.age, c.k), c.index < 0 ? 0 : Ramp(c.index)) << "age " << c.age << " k " << c.k;
}

TEST(Renderer, UnloopedInstrumentAtPeriod254SoundsOnlyInItsFirstRow) {
  Fixture f;
  f.Instrument(2, 1540, 0);
  FillRamp(f, 2);
  f.Note(0, 1, 10, 63, 2, 254, 64);
  RenderPattern(f.Tables(), 0, out);
  EXPECT_EQ(Scratch(1, 10, 951), Ramp(1538));
  for (int k = 952; k < samplesPerRow; ++k) ASSERT_EQ(Scratch(1, 10, k), 0) << k;
  for (int i = 11 * samplesPerRow; i < patternSamples; ++i) ASSERT_EQ(channelScratch[1][i], 0) << i;
  for (int i = 0; i < 10 * samplesPerRow; ++i) ASSERT_EQ(channelScratch[1][i], 0) << i;
}

// Period 580: rate 6045, perRow 725, so at age 4 the tested start (2902) runs two bytes ahead
// of the index offset (2900). With length 3000, pos 99 (k = 140) is past the length by start
// but not by index: silent without a loop, looped with one.
TEST(Renderer, StartDecidesThePastLengthCaseWhereItRunsAheadOfTheIndex) {
  Fixture f;
  f.Instrument(1, 3000, 1000);
  f.Instrument(2, 3000, 0);
  FillRamp(f, 1);
  FillRamp(f, 2);
  f.Note(0, 0, 0, 63, 2, 580, 64);
  f.Note(0, 1, 0, 63, 1, 580, 64);
  RenderPattern(f.Tables(), 0, out);
  struct Case {
    int channel, k, index;  // index -1: silent
  };
  const Case cases[] = {
      {0, 0, 2900}, {0, 139, 2998}, {0, 140, -1},   // pos 98: e = 3000; pos 99: e = 3001 > 3000
      {1, 0, 2900}, {1, 139, 2998}, {1, 140, 999},  // (2900 + 99) mod 1000
  };
  for (const Case& c : cases)
    EXPECT_EQ(Scratch(c.channel, 4, c.k), c.index < 0 ? 0 : Ramp(c.index)) << "channel " << c.channel << " k " << c.k;
}

TEST(Renderer, NotesStopAtThePatternEnd) {
  Fixture f;
  f.Instrument(1, 3016, 3016);
  FillRamp(f, 1);
  f.Note(0, 3, 0, 63, 1, 856, 64);   // still sounding at the end of pattern 0
  f.Note(1, 3, 20, 63, 1, 428, 64);  // pattern 1: first note in row 20
  f.Note(1, 0, 63, 63, 1, 856, 64);  // a note in row 63 sounds for that row only
  RenderPattern(f.Tables(), 1, out);
  for (int i = 0; i < 20 * samplesPerRow; ++i) ASSERT_EQ(channelScratch[3][i], 0) << i;
  EXPECT_EQ(Scratch(3, 20, 0), Ramp(0));
  EXPECT_EQ(Scratch(3, 20, 100), Ramp(96));  // period 428: 8192 / 8533 bytes an output sample
  EXPECT_EQ(Scratch(0, 62, 1023), 0);
  EXPECT_EQ(Scratch(0, 63, 500), Ramp(240));
}

TEST(Renderer, RowVolumesScaleTowardZeroAndSilentInstrumentsStaySilent) {
  Fixture f;
  f.Instrument(3, 2236, 0);
  for (int i = 0; i < 2236; ++i) f.samples[2 * sampleSlotBytes + i] = -100;
  f.Note(0, 0, 0, 63, 3, 856, 64);
  const uint8_t volumes[] = {64, 33, 1, 0, 64};
  const int expected[] = {-100, -51, -1, 0, -100};  // x * v / 64, truncated toward zero
  for (int r = 0; r < 5; ++r) f.Volume(0, 0, r, volumes[r]);
  f.Instrument(31, 4000, 4000);       // no sample slot: reads past the bank give 0
  f.Note(0, 1, 0, 63, 31, 856, 64);
  f.Note(0, 2, 0, 63, 6, 856, 64);     // all-zero table entry
  f.Note(0, 3, 0, 63, 0x0100, 856, 64);  // instrument number 0 in the low byte
  RenderPattern(f.Tables(), 0, out);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Scratch(0, r, 100), expected[r]) << r;
  for (int c = 1; c < 4; ++c)
    for (int i = 0; i < patternSamples; ++i) ASSERT_EQ(channelScratch[c][i], 0) << c << " " << i;
}

TEST(Renderer, MixDividesTheSumByThreeTowardZeroAndWraps) {
  struct Case {
    uint8_t volumes[4];  // each channel gives -2 * v (constant sample -128), or +127 at 255
    uint8_t byte;
  };
  const Case cases[] = {
      {{64, 64, 64, 64}, 214},  // -512 / 3 = -170; (-170 + 128) mod 256
      {{1, 0, 0, 0}, 128},      // -2 / 3 = 0
      {{2, 0, 0, 0}, 127},      // -4 / 3 = -1
      {{64, 64, 0, 0}, 43},     // -256 / 3 = -85
      {{255, 255, 255, 255}, 41},  // 4 * 127 = 508; 169 + 128 wraps to 41
      {{0, 0, 0, 0}, 128},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Instrument(4, 1966, 1966);
    f.Instrument(5, 3258, 3258);
    for (int i = 0; i < sampleSlotBytes; ++i) {
      f.samples[3 * sampleSlotBytes + i] = -128;
      f.samples[4 * sampleSlotBytes + i] = 127;
    }
    for (int ch = 0; ch < 4; ++ch)
      f.Note(0, ch, 0, 63, c.volumes[ch] == 255 ? 5 : 4, 856, c.volumes[ch] == 255 ? 64 : c.volumes[ch]);
    RenderPattern(f.Tables(), 0, out);
    EXPECT_EQ(out[0], c.byte) << int(c.volumes[0]) << "," << int(c.volumes[1]);
    EXPECT_EQ(out[patternSamples - 1], c.byte);
  }
}
