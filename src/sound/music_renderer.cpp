// The prerenderer: four channels of resampled instrument notes, mixed into one unsigned 8-bit
// buffer per pattern before the show. Extended-precision arithmetic as the show's FPU does
// it; it knows nothing of the card or the tick.
#include "sound/song.h"
#include "platform/runtime.h"
#include "sound/sound.h"

#include <cstring>

MusicBuffers musicBuffers;

namespace {
constexpr Real periodClock = 3506176;  // 856 * 4096: rate = periodClock / period
constexpr Real rowSeconds = 0.12_real;    // the extended value nearest to 0.12
constexpr Real renderRate = 8533;

// Positions depend on the rate only, so they are computed once per rate.
struct RatePositions {
  bool used;
  uint16_t rate;
  int32_t perRow;
  int32_t pos[samplesPerRow];
};
constexpr int cacheSlots = 128;  // the song has a few dozen distinct periods
// A cache: positions depend on the rate only, so resetting it changes no output.
struct RateCache {
  RatePositions entries[cacheSlots];  // open addressing by rate
  RatePositions spareEntry;           // when the cache is full
} rates;
constexpr auto& rateCache = rates.entries;
constexpr auto& spareEntry = rates.spareEntry;

void FillPositions(RatePositions& entry, uint16_t rate) {
  const Real q = static_cast<Real>(rate) / renderRate;
  for (int k = 0; k < samplesPerRow; ++k) entry.pos[k] = RoundNearest(q * static_cast<Real>(k));
  entry.perRow = RoundNearest(static_cast<Real>(rate) * rowSeconds);
  entry.rate = rate;
  entry.used = true;
}

const RatePositions& PositionsFor(uint16_t rate) {
  for (int probe = 0; probe < cacheSlots; ++probe) {
    RatePositions& entry = rateCache[(rate + probe) % cacheSlots];
    if (entry.used && entry.rate == rate) return entry;
    if (!entry.used) {
      FillPositions(entry, rate);
      return entry;
    }
  }
  FillPositions(spareEntry, rate);
  return spareEntry;
}

uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

struct Note {
  const int8_t* bank;  // sample bank and its size; reads past it give 0
  int32_t bankBytes;
  int32_t slot;        // first byte of the instrument's samples in the bank
  int32_t length, loopLength;
  int32_t Sample(int32_t i) const {
    const int32_t at = slot + i;
    return at < bankBytes ? bank[at] : 0;
  }
};

// Samples x_k of one row of a note of age a at the given rate; the three cases of a note's
// life: past its length (loop or silence), first row (never loops), later rows.
void RenderRow(const Note& note, const RatePositions& rp, int32_t a, int32_t volume, int8_t* out) {
  const int32_t start = RoundNearest(static_cast<Real>(rp.rate * a) * rowSeconds);
  const int32_t offset = rp.perRow * a;  // indexing uses perRow * a, the tests use start
  const int32_t L = note.length, LP = note.loopLength;
  for (int k = 0; k < samplesPerRow; ++k) {
    const int32_t pos = rp.pos[k];
    int32_t x = 0;
    if (start > L) {
      if (LP > 0) x = note.Sample((offset + pos) % LP);
    } else if (a == 0) {
      if (pos < L) x = note.Sample(pos);
    } else if (start + pos <= L) {
      if (offset + pos < L) x = note.Sample(offset + pos);
    } else if (LP > 0) {
      x = note.Sample((offset + pos) % LP);
    }
    out[k] = static_cast<int8_t>(x * volume / 64);  // truncated toward zero
  }
}

void RenderChannel(const SongTables& song, int p, int c, int8_t* scratch) {
  FillBytes(scratch, patternSamples, 0);
  int noteRow = -1;  // notes never carry over from the previous pattern
  uint16_t instrument = 0, period = 0;
  for (int r = 0; r < rowsPerPattern; ++r) {
    const uint8_t* cell = song.patterns + p * patternBytes + r * channelCount * cellBytes + c * cellBytes;
    if (Word(cell) != 0) noteRow = r, instrument = Word(cell), period = Word(cell + 2);
    const int n = instrument & 0xFF;
    // No note yet, no instrument number, or no period: the row stays silent.
    if (noteRow < 0 || n < 1 || n > instrumentCount || period == 0) continue;
    const uint16_t rate = NoteRate(period);
    const uint8_t* entry = song.instruments + (n - 1) * 4;
    const Note note = {song.samples, song.sampleBytes, (n - 1) * sampleSlotBytes, Word(entry),
                       Word(entry + 2)};
    RenderRow(note, PositionsFor(rate), r - noteRow, cell[4], scratch + r * samplesPerRow);
  }
}
}  // namespace

void ResetMusicBuffers() {
  std::memset(&musicBuffers, 0, sizeof musicBuffers);
  std::memset(&rates, 0, sizeof rates);
}

uint16_t NoteRate(uint16_t period) {
  return static_cast<uint16_t>(RoundNearest(periodClock / period));
}

void RenderPattern(const SongTables& song, int p, uint8_t* out) {
  for (int c = 0; c < channelCount; ++c) RenderChannel(song, p, c, channelScratch[c]);
  for (int i = 0; i < patternSamples; ++i) {
    const int sum = channelScratch[0][i] + channelScratch[1][i] + channelScratch[2][i] +
                    channelScratch[3][i];
    out[i] = static_cast<uint8_t>(sum / 3 + 128);  // divisor 3 for four channels; wraps mod 256
  }
}

void RenderMusic() {
  const SongTables song = {musicPatterns, instrumentTable, sampleBank, sampleSlots * sampleSlotBytes};
  for (int p = 0; p < patternCount; ++p) {
    WriteText(".");
    FlushOutput();
    RenderPattern(song, p, patternBuffers[p]);
  }
}
