// The exported module, read back by an ordinary tracker library: its shape, the notes and
// instruments of every cell, the song's length and that it plays.
#include "sound/song_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <libopenmpt/libopenmpt.hpp>
#include <vector>

#include "sound/song.h"
#include "test_support.h"

namespace {

uint16_t Word(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

TEST(SongModule, LoadsAsAFourChannelModule) {
  const std::string path = test_support::TestOutputDir() + "/song.mod";
  std::string error;
  ASSERT_TRUE(WriteSongModule(path, error)) << error;
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_GT(bytes.size(), 1084u);
  EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");
  openmpt::module mod(bytes);
  EXPECT_EQ(mod.get_num_channels(), 4);
  EXPECT_EQ(mod.get_num_patterns(), 17);
  EXPECT_EQ(mod.get_num_orders(), 28);
  EXPECT_EQ(mod.get_num_samples(), 31);
  for (int k = 0; k < 28; ++k) EXPECT_EQ(mod.get_order_pattern(k), orderList[k]) << "order " << k;
  EXPECT_NEAR(mod.get_duration_seconds(), 28 * 64 * 0.12, 0.5);
  // Taken for a plain "M.K." module, not one saved by another tracker, and named.
  EXPECT_EQ(mod.get_metadata("type"), "mod");
  EXPECT_EQ(mod.get_metadata("tracker"), "Generic ProTracker or compatible");
  EXPECT_EQ(mod.get_metadata("title"), "tavo: power of tavos");
  const std::vector<std::string> names = mod.get_sample_names();
  ASSERT_EQ(names.size(), 31u);
  const std::vector<std::string> five(names.begin(), names.begin() + 5);
  EXPECT_EQ(five, (std::vector<std::string>{"bowed bass", "kick drum", "plucked harp", "snare and hat", "detuned strings"}));
  for (size_t n = 5; n < names.size(); ++n) EXPECT_EQ(names[n], "") << "sample " << n + 1;
}

// Every note of the tables is a note of the module with the same instrument, and the
// module adds none; silenced notes become no note.
TEST(SongModule, CellsCarryTheNotes) {
  openmpt::module mod(SongModuleBytes());
  int notes = 0;
  for (int p = 0; p < 17; ++p)
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 4; ++c) {
        const uint8_t* cell = musicPatterns + p * 1536 + r * 24 + c * 6;
        const int n = Word(cell);
        const bool sounds = n >= 1 && n <= 5;
        const int note = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_note);
        const int instrument =
            mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_instrument);
        ASSERT_EQ(note != 0, sounds) << "pattern " << p << " row " << r << " channel " << c;
        if (sounds) {
          EXPECT_EQ(instrument, n);
        }
        notes += sounds;
      }
  EXPECT_GT(notes, 1000);
}

// Played through, every order entry has sound in it.
TEST(SongModule, PlaysEveryEntry) {
  openmpt::module mod(SongModuleBytes());
  constexpr int rate = 8000;
  const int perEntry = static_cast<int>(64 * 0.12 * rate);
  std::vector<float> buffer(perEntry);
  for (int k = 0; k < 28; ++k) {
    size_t got = 0;
    while (got < buffer.size()) {
      const size_t n = mod.read(rate, buffer.size() - got, buffer.data() + got);
      if (n == 0) break;
      got += n;
    }
    ASSERT_EQ(got, buffer.size()) << "the module ended early, in entry " << k;
    double sq = 0.0;
    for (float s : buffer) sq += static_cast<double>(s) * s;
    EXPECT_GT(std::sqrt(sq / static_cast<double>(got)), 0.01) << "entry " << k << " is silent";
  }
}

}  // namespace
