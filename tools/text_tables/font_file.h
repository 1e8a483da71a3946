// Reader of the font's ASCII-art source (data/font8x16.txt), shared by the generators.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using FontBytes = std::array<uint8_t, 91 * 16>;  // codes 32..122, 16 rows each, bit 7 leftmost

// Glyphs must come in code order, each as "glyph CODE CHAR" and 16 rows of 8 '#'/'.'.
inline bool ReadFontFile(const std::string& path, FontBytes& font, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  int glyph = 0;
  int row = 16;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
    // Outside a glyph, blank lines and '#' comments; inside one, every line is a row.
    if (row == 16 && (line.empty() || line[0] == '#')) continue;
    if (line.rfind("glyph ", 0) == 0) {
      if (row != 16) {
        error = where + "glyph cut short";
        return false;
      }
      int code = 0;
      std::istringstream(line.substr(6)) >> code;
      if (code != 32 + glyph || glyph >= 91) {
        error = where + "glyph " + std::to_string(code) + " out of order";
        return false;
      }
      row = 0;
      continue;
    }
    if (row >= 16 || line.size() != 8 || line.find_first_not_of("#.") != std::string::npos) {
      error = where + "expected a row of 8 '#' or '.'";
      return false;
    }
    uint8_t bits = 0;
    for (int c = 0; c < 8; ++c)
      if (line[c] == '#') bits = static_cast<uint8_t>(bits | (0x80 >> c));
    font[glyph * 16 + row] = bits;
    if (++row == 16) ++glyph;
  }
  if (glyph != 91 || row != 16) {
    error = path + ": expected 91 glyphs, found " + std::to_string(glyph);
    return false;
  }
  return true;
}
