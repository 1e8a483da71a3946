// The show's prerender arithmetic, byte for byte, so the generator can prove that the
// song never wraps in the mix and can write a preview. Extended precision as the show has it.
#include <algorithm>
#include <cmath>

#include "song_tool.h"

namespace {

using Real = long double;
constexpr Real periodClock = 3506176.0L;
constexpr Real rowSeconds = 0.12L;
constexpr Real renderRate = 8533.0L;
constexpr int samplesPerRow = 1024;

// Nearest, ties to even: the default rounding mode, which the generator never changes.
int64_t Nearest(Real x) { return std::llrint(x); }

void RenderChannel(const Song& song, int p, int c, int8_t* out) {
  for (int r = 0; r < songRows; ++r) {
    int noteRow = -1;
    for (int s = 0; s <= r; ++s)
      if (song.cells[p][s][c].instrument != 0) noteRow = s;
    int8_t* row = out + r * samplesPerRow;
    if (noteRow < 0) {
      for (int k = 0; k < samplesPerRow; ++k) row[k] = 0;
      continue;
    }
    const SongCell& note = song.cells[p][noteRow][c];
    int n = note.instrument & 0xFF, a = r - noteRow, v = song.cells[p][r][c].volume;
    uint16_t rate = static_cast<uint16_t>(Nearest(periodClock / static_cast<Real>(note.period)));
    const SongInstrument* ins = n >= 1 && n <= songSlots ? &song.instruments[n] : nullptr;
    int64_t L = ins ? ins->length : 0, LP = ins ? ins->loopLength : 0;
    Real q = static_cast<Real>(rate) / renderRate;
    int64_t start = Nearest(static_cast<Real>(int64_t{rate} * a) * rowSeconds);
    int64_t perRow = Nearest(static_cast<Real>(rate) * rowSeconds);
    for (int k = 0; k < samplesPerRow; ++k) {
      int64_t pos = Nearest(q * static_cast<Real>(k));
      int x = 0;
      if (start > L) {
        if (LP > 0) x = ins->data[static_cast<size_t>((perRow * a + pos) % LP)];
      } else if (a == 0) {
        if (pos < L) x = ins->data[static_cast<size_t>(pos)];
      } else if (start + pos <= L) {
        int64_t i = perRow * a + pos;
        if (i < L) x = ins->data[static_cast<size_t>(i)];
      } else if (LP > 0) {
        x = ins->data[static_cast<size_t>((perRow * a + pos) % LP)];
      }
      row[k] = static_cast<int8_t>(x * v / 64);
    }
  }
}

}  // namespace

std::vector<uint8_t> RenderPattern(const Song& song, int p, int& peak, bool& wraps) {
  static int8_t scratch[songChannels][songRows * samplesPerRow];
  for (int c = 0; c < songChannels; ++c) RenderChannel(song, p, c, scratch[c]);
  std::vector<uint8_t> out(songRows * samplesPerRow);
  peak = 0;
  wraps = false;
  for (size_t i = 0; i < out.size(); ++i) {
    int sum = scratch[0][i] + scratch[1][i] + scratch[2][i] + scratch[3][i];
    int m = sum / 3;  // three, not four: the mix is louder than a plain average
    peak = std::max(peak, m < 0 ? -m : m);
    wraps = wraps || m < -128 || m > 127;
    out[i] = static_cast<uint8_t>((m + 128) & 0xFF);
  }
  return out;
}
