// The song's table bytes exactly as the program holds them: little-endian cells, the
// instrument entries and the five sample slots.
#include "song_tool.h"

namespace {
// Low byte first: 856 (0x358) becomes 0x58, 0x03. Bits above 16 are dropped.
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
}  // namespace

// The cell for p, r, c starts at byte p * 1536 + r * 24 + c * 6.
std::vector<uint8_t> PatternBytes(const Song& song) {
  std::vector<uint8_t> out;
  for (int p = 0; p < songPatterns; ++p)
    for (int r = 0; r < songRows; ++r)
      for (int c = 0; c < songChannels; ++c) {
        const SongCell& cell = song.cells[p][r][c];
        Put16(out, cell.instrument);
        // The period means nothing without a note, so 0 is written whatever the cell holds.
        Put16(out, cell.instrument != 0 ? cell.period : 0);
        out.push_back(static_cast<uint8_t>(cell.volume));
        out.push_back(static_cast<uint8_t>(cell.marker));
      }
  return out;
}

std::vector<uint8_t> InstrumentBytes(const Song& song) {
  std::vector<uint8_t> out;
  for (int n = 1; n <= songInstruments; ++n) {
    Put16(out, song.instruments[n].length);
    Put16(out, song.instruments[n].loopLength);
  }
  return out;
}

// Slot n starts at (n - 1) * 3260, and shorter samples leave zeros behind them. Data longer than a
// slot would overwrite the next one, or run past the end from the last.
std::vector<int8_t> SampleBytes(const Song& song) {
  std::vector<int8_t> out(songSlots * songSlotBytes, 0);
  for (int n = 1; n <= songSlots; ++n)
    for (size_t i = 0; i < song.instruments[n].data.size(); ++i)
      out[(n - 1) * songSlotBytes + i] = song.instruments[n].data[i];
  return out;
}
