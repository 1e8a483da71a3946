// The song generator's shared model: the parsed song, the synthesised samples, and the
// steps that turn the readable text into the program's tables. Build-time only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int songPatterns = 17;
constexpr int songRows = 64;
constexpr int songChannels = 4;
constexpr int songInstruments = 31;
constexpr int songSlots = 5;
constexpr int songSlotBytes = 3260;
constexpr int songCellBytes = 6;
constexpr int songPatternBytes = songRows * songChannels * songCellBytes;

struct SongCell {
  int instrument;  // 0: no note starts; 1..31
  int period;      // read only when instrument != 0
  int volume;      // 0..64, in force on this row
  int marker;      // 12 while a volume setting is in force, else 0
};

struct SongInstrument {
  int length;      // sample bytes
  int loopLength;  // 0: one-shot
  std::vector<int8_t> data;
};

struct Song {
  SongCell cells[songPatterns][songRows][songChannels];
  SongInstrument instruments[songInstruments + 1];  // index 0 unused
  std::vector<uint8_t> orderList;
};

// Each returns false with a message "file:line: what" in error.
bool ReadPatterns(const std::string& path, Song& song, std::string& error);
bool ReadInstruments(const std::string& path, Song& song, std::string& error);
bool ReadOrderList(const std::string& path, Song& song, std::string& error);

void StripComment(std::string& line);

// Period of a tracker note name such as "D-1" or "F#2" (octaves 0..4); 0 if unknown.
int NotePeriod(const std::string& name);

// The table bytes as the program holds them.
std::vector<uint8_t> PatternBytes(const Song& song);
std::vector<uint8_t> InstrumentBytes(const Song& song);
std::vector<int8_t> SampleBytes(const Song& song);

// The prerendered pattern p (65536 unsigned bytes, 128 = silence) with the show's exact
// arithmetic; peak receives the largest |sum / 3|, wraps whether any left -128..127.
std::vector<uint8_t> RenderPattern(const Song& song, int p, int& peak, bool& wraps);
