// The prerender of a whole song (17 patterns, every channel busy) on one core, and of the
// built-in song as start-up runs it.
#include <benchmark/benchmark.h>

#include <string_view>

#include "sound/song.h"
#include "platform/runtime.h"
#include "sound/sound.h"

namespace {
// BuildBusySong fills these three tables, and BM_RenderBusySong hands them to RenderPattern
// through SongTables, one pattern at a time into the shared patternBuffers. BM_RenderMusic leaves
// them alone and times RenderMusic as a whole.
uint8_t busyPatterns[patternCount * patternBytes];
uint8_t busyInstruments[instrumentCount * 4];
int8_t busySamples[sampleSlots * sampleSlotBytes];

// A note on every second row of every channel, periods over the song's range 107..1356.
void BuildBusySong() {
  const uint16_t lengths[5] = {3016, 1540, 2236, 1966, 3258}, loops[5] = {3016, 0, 0, 0, 3258};
  for (int n = 0; n < 5; ++n) {
    // Words are stored low byte first: 3016 becomes 200, then 11, as 11 * 256 + 200 = 3016.
    busyInstruments[n * 4] = static_cast<uint8_t>(lengths[n]), busyInstruments[n * 4 + 1] = static_cast<uint8_t>(lengths[n] >> 8);
    busyInstruments[n * 4 + 2] = static_cast<uint8_t>(loops[n]), busyInstruments[n * 4 + 3] = static_cast<uint8_t>(loops[n] >> 8);
  }
  for (int i = 0; i < sampleSlots * sampleSlotBytes; ++i) busySamples[i] = static_cast<int8_t>((i * 37) % 200 - 100);
  const uint16_t periods[12] = {107, 127, 160, 214, 254, 320, 428, 508, 640, 856, 1016, 1356};
  for (int p = 0; p < patternCount; ++p)
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 4; ++c) {
        // A cell is 6 bytes and a row has four of them, hence 24 bytes per row.
        uint8_t* cell = busyPatterns + p * patternBytes + r * 24 + c * 6;
        if (r % 2 == 0) {
          // Pattern 0, row 2, channel 1 picks index 5, period 320, stored as 64 and 1. Odd rows
          // skip this and keep the zeros of static storage.
          const uint16_t period = periods[(p + r + c * 3) % 12];
          cell[0] = static_cast<uint8_t>(1 + (p + c + r / 2) % 5);
          cell[2] = static_cast<uint8_t>(period), cell[3] = static_cast<uint8_t>(period >> 8);
        }
        // Written on odd rows too, with values from 32 to 64.
        cell[4] = static_cast<uint8_t>(32 + (r * 5 + c) % 33);
      }
}

void QuietSink(std::string_view) {}

void BM_RenderBusySong(benchmark::State& state) {
  BuildBusySong();
  const SongTables song = {busyPatterns, busyInstruments, busySamples, sampleSlots * sampleSlotBytes};
  for (auto _ : state) {
    for (int p = 0; p < patternCount; ++p) RenderPattern(song, p, patternBuffers[p]);
    benchmark::DoNotOptimize(patternBuffers[16][65535]);
  }
}
BENCHMARK(BM_RenderBusySong)->Unit(benchmark::kMillisecond);

void BM_RenderMusic(benchmark::State& state) {
  // Replaces the console sink so that printing text adds nothing to the measured time.
  consoleSink = QuietSink;
  for (auto _ : state) {
    RenderMusic();
    benchmark::DoNotOptimize(patternBuffers[16][65535]);
  }
}
BENCHMARK(BM_RenderMusic)->Unit(benchmark::kMillisecond);
}  // namespace
