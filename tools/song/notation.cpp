// Reads the song's text: the tracker-style pattern sheet and the order list. Knows the
// notation and the volume-carrying rule of the cells; nothing of samples or rendering.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "song_tool.h"

namespace {

// Amiga periods of octaves 0..4, C to B; the song keeps to E-0 (1356) .. C-4 (107).
const int periodTable[5][12] = {
    {1712, 1616, 1525, 1440, 1356, 1281, 1209, 1141, 1077, 1017, 961, 907},
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {107, 101, 95, 90, 85, 80, 76, 71, 67, 64, 60, 57},
};

constexpr int cutInstrument = 6;  // an empty slot: its note is silence
// The same period as C-2 in the table. The cut's slot number 6 lies outside the 1..5 that
// ParseCell accepts from the sheet, so a written instrument can't collide with it.
constexpr int cutPeriod = 428;

std::string Where(const std::string& path, int line) { return path + ":" + std::to_string(line) + ": "; }

// Takes unsigned decimal digits, leading zeros included. The three-character limit keeps the sum
// at 999 or less, so it cannot overflow. An out-of-range number is still left in value when the
// result is false, so callers must test the result first.
bool ParseNumber(const std::string& s, int low, int high, int& value) {
  if (s.empty() || s.size() > 3) return false;
  value = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  return value >= low && value <= high;
}

// What a channel carries from row to row within a pattern: its last volume, and whether that
// volume was written out in the sheet rather than set by a note without one.
struct ChannelState {
  int volume;
  bool inForce;
};

// One cell "NOTE INS VOL", each field "..."/".." when empty.
bool ParseCell(const std::string& text, ChannelState& state, SongCell& cell, std::string& why) {
  std::istringstream in(text);
  std::string note, ins, vol, extra;
  // Reading a fourth word must fail; if it succeeds, the cell has too many fields.
  if (!(in >> note >> ins >> vol) || (in >> extra)) {
    why = "a cell is NOTE INS VOL";
    return false;
  }
  cell = SongCell{0, 0, 0, 0};
  if (note == "^^^") {
    if (ins != "..") {
      why = "a cut takes no instrument";
      return false;
    }
    cell.instrument = cutInstrument;
    cell.period = cutPeriod;
  } else if (note != "---") {
    cell.period = NotePeriod(note);
    // NotePeriod gives 0 for an unknown name, so this range test rejects misspelt notes too.
    // Periods shrink as pitch rises: 107 is the highest note allowed, 1356 the lowest.
    if (cell.period < 107 || cell.period > 1356) {
      why = "note " + note + " is outside E-0..C-4";
      return false;
    }
    if (!ParseNumber(ins, 1, 5, cell.instrument)) {
      why = "a note needs an instrument 01..05";
      return false;
    }
  } else if (ins != "..") {
    why = "an instrument needs a note";
    return false;
  }
  int v = 0;
  if (vol != "..") {
    if (!ParseNumber(vol, 0, 64, v)) {
      why = "volume " + vol + " is not 00..64";
      return false;
    }
    state = ChannelState{v, true};
  } else if (cell.instrument != 0) {
    // A cut also lands here, since its instrument is nonzero. For example, "C-2 01 32" gives
    // volume 32 and marker 12, an empty cell below repeats both, and "D-2 01 .." then gives 64 and
    // marker 0.
    state = ChannelState{64, false};  // a new note without a volume plays at full volume
  }
  cell.volume = state.volume;
  cell.marker = state.inForce ? 12 : 0;
  return true;
}

}  // namespace

// A comment starts at a '#' that opens the line or follows a space ("A#1" is a note).
void StripComment(std::string& line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      line.erase(i);
      return;
    }
}

// Returns 0 for anything that is not a two-character name plus an octave 0..4. "A#1" matches k =
// 10 in octave 1 and gives 480.
int NotePeriod(const std::string& name) {
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (name.size() != 3 || name[2] < '0' || name[2] > '4') return 0;
  for (int k = 0; k < 12; ++k)
    if (name.compare(0, 2, names[k]) == 0) return periodTable[name[2] - '0'][k];
  return 0;
}

// Fills song.cells pattern by pattern; patterns may come in any order, but each must appear
// exactly once. On failure the song keeps the cells read so far.
bool ReadPatterns(const std::string& path, Song& song, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = path + ": cannot read";
    return false;
  }
  bool seen[songPatterns] = {};
  int pattern = -1, nextRow = 0, lineNo = 0;
  ChannelState state[songChannels] = {};
  // Rows left out of the sheet carry the channel's volume like empty cells.
  auto fillTo = [&](int row) {
    for (; nextRow < row; ++nextRow)
      for (int c = 0; c < songChannels; ++c)
        song.cells[pattern][nextRow][c] = SongCell{0, 0, state[c].volume, state[c].inForce ? 12 : 0};
  };
  std::string line;
  while (std::getline(file, line)) {
    ++lineNo;
    StripComment(line);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first == "pattern") {
      // Completes the previous pattern before pattern, nextRow and state change, because fillTo
      // reads all three by reference.
      if (pattern >= 0) fillTo(songRows);
      int p = -1;
      std::string number;
      words >> number;
      // A missing number leaves the string empty, which ParseNumber refuses. The range test must
      // precede seen[p], which it keeps within the array.
      if (!ParseNumber(number, 0, songPatterns - 1, p) || seen[p]) {
        error = Where(path, lineNo) + "pattern number missing, out of range or repeated";
        return false;
      }
      seen[p] = true;
      pattern = p;
      nextRow = 0;
      for (ChannelState& s : state) s = ChannelState{64, false};  // notes never carry into a pattern
      continue;
    }
    int row = -1;
    if (pattern < 0 || !ParseNumber(first, 0, songRows - 1, row) || row < nextRow) {
      error = Where(path, lineNo) + "expected 'pattern N' or a row number after the last one";
      return false;
    }
    // Must run before the cells are parsed, as ParseCell updates the carried volumes. If row 4
    // follows row 0, rows 1..3 get the volumes left by row 0.
    fillTo(row);
    std::string rest = line.substr(line.find(first) + first.size());
    std::string field;
    std::istringstream cells(rest);
    int c = 0;
    // The first cell follows the row number without a bar. A bar that ends the line adds no cell,
    // but a space after it counts as a fifth.
    while (std::getline(cells, field, '|')) {
      std::string why;
      // The count is tested first so that a fifth cell never indexes state or song.cells.
      if (c >= songChannels || !ParseCell(field, state[c], song.cells[pattern][row][c], why)) {
        error = Where(path, lineNo) + (c >= songChannels ? "more than four cells" : why);
        return false;
      }
      ++c;
    }
    if (c != songChannels) {
      error = Where(path, lineNo) + "a row has four cells";
      return false;
    }
    nextRow = row + 1;
  }
  // No further heading follows the last pattern, so its remaining rows are filled here.
  if (pattern >= 0) fillTo(songRows);
  for (int p = 0; p < songPatterns; ++p)
    if (!seen[p]) {
      error = path + ": pattern " + std::to_string(p) + " is missing";
      return false;
    }
  return true;
}

bool ReadOrderList(const std::string& path, Song& song, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = path + ": cannot read";
    return false;
  }
  std::string line, word;
  int lineNo = 0;
  while (std::getline(file, line)) {
    ++lineNo;
    StripComment(line);
    std::istringstream words(line);
    while (words >> word) {
      int p = 0;
      if (!ParseNumber(word, 0, songPatterns - 1, p)) {
        error = Where(path, lineNo) + "order entries are pattern numbers 0..16";
        return false;
      }
      song.orderList.push_back(static_cast<uint8_t>(p));
    }
  }
  // Entries may be spread over several lines, so the length is checked once the whole file is
  // read.
  if (song.orderList.empty() || song.orderList.size() > 128) {
    error = path + ": the order list has 1..128 entries";
    return false;
  }
  return true;
}
