// Turns the song tables into a tracker module: the same notes, samples and order, with the
// per-row volumes as set-volume effects. Reads only the tables; knows nothing of the player.
#include "sound/song_module.h"

#include <cstdio>

#include "sound/song.h"

namespace {

constexpr uint8_t effectSetVolume = 0x0C;
constexpr uint8_t effectSetSpeed = 0x0F;
constexpr int rowSpeed = 6;  // ticks a row; with the default tempo 125 a row is 0.12 s

uint16_t Word(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

void PutBig16(std::vector<uint8_t>& out, size_t at, int v) {
  out[at] = static_cast<uint8_t>((v >> 8) & 0xFF);
  out[at + 1] = static_cast<uint8_t>(v & 0xFF);
}

int InstrumentLength(int n) {
  return n >= 1 && n <= instrumentCount ? Word(instrumentTable + (n - 1) * 4) : 0;
}
int InstrumentLoop(int n) { return Word(instrumentTable + (n - 1) * 4 + 2); }

// Names as data/song/instruments.txt describes the five; at most 22 characters each.
constexpr const char* songTitle = "tavo: power of tavos";  // at most 20 characters
constexpr const char* instrumentNames[] = {"bowed bass", "kick drum", "plucked harp", "snare and hat",
                                           "detuned strings"};
static_assert(sizeof instrumentNames / sizeof instrumentNames[0] == sampleSlots);

void PutText(std::vector<uint8_t>& out, size_t at, const char* text, size_t field) {
  for (size_t i = 0; i < field && text[i] != '\0'; ++i) out[at + i] = static_cast<uint8_t>(text[i]);
}

void WriteHeader(std::vector<uint8_t>& out) {
  PutText(out, 0, songTitle, 20);
  for (int n = 1; n <= instrumentCount; ++n) {
    const size_t at = 20 + static_cast<size_t>(n - 1) * 30;
    if (n <= sampleSlots) PutText(out, at, instrumentNames[n - 1], 22);
    const int length = InstrumentLength(n), loop = InstrumentLoop(n);
    PutBig16(out, at + 22, (length + 1) / 2);
    out[at + 25] = 64;  // the table's notes start at full volume
    PutBig16(out, at + 26, 0);
    PutBig16(out, at + 28, loop > 0 ? loop / 2 : 1);  // one word: the tracker's "no loop"
  }
  out[950] = orderLength;
  // Restart at the first order: 127 here, with notes beyond the three Amiga octaves, is what
  // players take for a module saved by another tracker than the "M.K." ones.
  out[951] = 0;
  for (int k = 0; k < orderLength; ++k) out[952 + static_cast<size_t>(k)] = orderList[k];
  out[1080] = 'M', out[1081] = '.', out[1082] = 'K', out[1083] = '.';
}

void PutCell(uint8_t* cell, int sample, int period, uint8_t effect, int param) {
  cell[0] = static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
  cell[1] = static_cast<uint8_t>(period & 0xFF);
  cell[2] = static_cast<uint8_t>(((sample & 0x0F) << 4) | effect);
  cell[3] = static_cast<uint8_t>(param);
}

// A tracker lets notes ring on into the next pattern and plays an empty sample as nothing
// reliably; the show does neither, so silence is written as volume 0 and kept there.
void WritePattern(uint8_t* out, int p) {
  for (int c = 0; c < channelCount; ++c) {
    bool sounding = false;
    int volume = 0;
    for (int r = 0; r < rowsPerPattern; ++r) {
      const uint8_t* cell = musicPatterns + p * patternBytes + (r * channelCount + c) * cellBytes;
      uint8_t* dst = out + (r * channelCount + c) * 4;
      const int n = Word(cell) & 0xFF, period = Word(cell + 2), v = cell[4];
      if (n != 0 && InstrumentLength(n) > 0) {
        sounding = true;
        volume = v;
        PutCell(dst, n, period, v != 64 ? effectSetVolume : 0, v != 64 ? v : 0);
      } else if (n != 0 || (r == 0 && !sounding)) {
        sounding = false;
        PutCell(dst, 0, 0, effectSetVolume, 0);
      } else if (sounding && v != volume) {
        volume = v;
        PutCell(dst, 0, 0, effectSetVolume, v);
      } else {
        PutCell(dst, 0, 0, 0, 0);
      }
    }
  }
}

// The speed goes on the first row of the first pattern played, in a free effect slot or in
// place of a silencing one (nothing sounds yet at the start of the song).
void SetSpeed(uint8_t* pattern) {
  for (int pass = 0; pass < 2; ++pass)
    for (int c = 0; c < channelCount; ++c) {
      uint8_t* cell = pattern + c * 4;
      const bool free = (cell[2] & 0x0F) == 0 && cell[3] == 0;
      const bool silencing = (cell[2] & 0x0F) == effectSetVolume && cell[3] == 0 && cell[1] == 0;
      if (pass == 0 ? free : silencing) {
        cell[2] = static_cast<uint8_t>((cell[2] & 0xF0) | effectSetSpeed);
        cell[3] = rowSpeed;
        return;
      }
    }
}

}  // namespace

std::vector<uint8_t> SongModuleBytes() {
  int sampleBytes = 0;
  for (int n = 1; n <= instrumentCount; ++n) sampleBytes += (InstrumentLength(n) + 1) / 2 * 2;
  std::vector<uint8_t> out(moduleHeaderBytes + patternCount * modulePatternBytes + sampleBytes, 0);
  WriteHeader(out);
  for (int p = 0; p < patternCount; ++p)
    WritePattern(out.data() + moduleHeaderBytes + p * modulePatternBytes, p);
  SetSpeed(out.data() + moduleHeaderBytes + orderList[0] * modulePatternBytes);
  size_t at = moduleHeaderBytes + static_cast<size_t>(patternCount) * modulePatternBytes;
  for (int n = 1; n <= sampleSlots; ++n) {
    const int length = (InstrumentLength(n) + 1) / 2 * 2;  // the slot's zero tail pads an odd length
    for (int i = 0; i < length; ++i)
      out[at++] = static_cast<uint8_t>(sampleBank[(n - 1) * sampleSlotBytes + i]);
  }
  return out;
}

bool WriteSongModule(const std::string& path, std::string& error) {
  const std::vector<uint8_t> bytes = SongModuleBytes();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write '" + path + "'";
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool ok = std::fclose(file) == 0 && written;
  if (!ok) error = "failed writing '" + path + "'";
  return ok;
}
