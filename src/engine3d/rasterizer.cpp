// Integer triangle fillers into frameBuffer: one edge walker, one set-up, three pixel
// operations. Clipping is per row and per span only; callers keep triangles sane.
#include "engine3d/engine3d.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/machine.h"

void WalkEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t* table, int32_t lastRow) {
  const int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int32_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const bool xMajor = dx >= dy;
  const int64_t major = xMajor ? dx : dy;
  const int64_t minor = xMajor ? dy : dx;
  const int32_t sx = x1 > x2 ? -1 : 1;
  // Starting at minor - major (not the midpoint) makes the first run the longest.
  int64_t d = minor - major;
  int64_t x = x1;
  int32_t y = y1;
  int64_t points = major + 1;
  // Rows above the table are jumped over in one step: after i points the walk has taken
  // floor(i * minor / major) minor-axis steps, with d = minor - major + i * minor - that * major.
  if (y < 0) {
    const int64_t rows = -static_cast<int64_t>(y);
    int64_t skip = rows;  // points to pass before reaching row 0
    if (xMajor) {
      if (minor == 0) return;
      skip = (rows * major + minor - 1) / minor;
    }
    if (skip > points - 1) return;
    const int64_t minorSteps = skip * minor / major;
    if (xMajor) x += sx * skip;
    else x += sx * minorSteps;
    d += skip * minor - minorSteps * major;
    y = 0;
    points -= skip;
  }
  // From here on y >= 0: every row until lastRow is recorded.
  const int64_t rows = static_cast<int64_t>(lastRow) - y + 1;
  if (rows <= 0) return;
  if (!xMajor) {  // one point a row, stepped without a branch
    const int64_t last = std::min(points, rows);
    for (int64_t k = 0; k < last; ++k) {
      table[y + k] = static_cast<int16_t>(x);
      const int64_t diagonal = d >= 0;
      d += minor - (diagonal ? major : 0);
      x += sx * diagonal;
    }
    return;
  }
  // x-major: the points of one row are taken as a whole run; the row keeps its last x.
  // Same points as stepping one at a time: steps along x while d < 0, then one diagonal.
  if (minor == 0) {  // one row holds every point
    table[y] = static_cast<int16_t>(x + sx * (points - 1));
    return;
  }
  // From here d lies in [minor - major, minor), so 32-bit arithmetic is enough. With
  // e = d + run * minor in [0, minor) after a run, the next run is q or q - 1 steps
  // (q, r = major / minor, major % minor): one division per edge, none per row.
  const int32_t major32 = static_cast<int32_t>(major), minor32 = static_cast<int32_t>(minor);
  const int32_t q = major32 / minor32, r = major32 % minor32;
  const int32_t d32 = static_cast<int32_t>(d);
  int32_t run = d32 >= 0 ? 0 : (minor32 - 1 - d32) / minor32;
  int32_t e = d32 + minor32 * run;
  int32_t x32 = static_cast<int32_t>(x);
  int32_t left = static_cast<int32_t>(points);
  int16_t* out = table + y;
  for (int64_t k = 0; k < rows; ++k) {
    if (run >= left) run = left - 1;  // the last row ends at the edge's end point
    x32 += sx * run;
    out[k] = static_cast<int16_t>(x32);
    x32 += sx;
    left -= run + 1;
    if (left <= 0) return;
    const bool longer = e < r;
    run = longer ? q : q - 1;
    e += longer ? minor32 - r : -r;
  }
}

namespace {

// Spans are short (about 28 pixels): a few overlapping 16-byte stores beat a library call
// and its string-store start-up. n > 0.
void FillSpan(uint8_t* p, int32_t n, uint8_t colour) {
  using Block = uint8_t __attribute__((vector_size(16)));
  if (n >= 16) {
    const Block block = Block{} + colour;
    uint8_t* const end = p + n;
    for (; p + 16 < end; p += 16) std::memcpy(p, &block, 16);
    std::memcpy(end - 16, &block, 16);
    return;
  }
  const uint64_t word = 0x0101010101010101ull * colour;
  if (n >= 8) {
    std::memcpy(p, &word, 8);
    std::memcpy(p + n - 8, &word, 8);
  } else if (n >= 4) {
    const uint32_t half = static_cast<uint32_t>(word);
    std::memcpy(p, &half, 4);
    std::memcpy(p + n - 4, &half, 4);
  } else {
    p[0] = colour;
    p[n - 1] = colour;
    p[n / 2] = colour;
  }
}

// Sorts the corners by row, walks the three edges and calls draw(row, a, b) for every row
// with a non-empty span a..b-1, already clipped to the frame.
template <typename Draw>
void ScanTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  Draw draw) {
  for (int pass = 0; pass < 2; ++pass) {
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
  }
  EdgeTable shortEdge, longEdge;
  WalkEdge(x0, y0, x1, y1, shortEdge, screenHeight);
  WalkEdge(x1, y1, x2, y2, shortEdge, screenHeight);  // rewrites row y1
  WalkEdge(x0, y0, x2, y2, longEdge, screenHeight);
  const int32_t top = y0 > 0 ? y0 : 0;
  const int32_t bottom = y2 < screenHeight - 1 ? y2 : screenHeight - 1;
  if (bottom - top <= 0) return;  // a single remaining row draws nothing
  for (int32_t y = top; y <= bottom; ++y) {
    int32_t a = longEdge[y], b = shortEdge[y];
    if (a > b) std::swap(a, b);
    if (a < 0) a = 0;
    if (b > screenWidth - 1) b = screenWidth - 1;  // exclusive end: column 639 never drawn
    if (b > a) draw(frameBuffer + y * screenWidth, a, b);
  }
}

}  // namespace

void FillSolid(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint8_t colour) {
  ScanTriangle(x0, y0, x1, y1, x2, y2, [colour](uint8_t* row, int32_t a, int32_t b) {
    FillSpan(row + a, b - a, colour);
  });
}

void FillAdd(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             uint8_t colour) {
  const uint8_t c = colour / 4;
  ScanTriangle(x0, y0, x1, y1, x2, y2, [c](uint8_t* row, int32_t a, int32_t b) {
    for (int32_t x = a; x < b; ++x) row[x] = static_cast<uint8_t>(row[x] + c);  // wraps
  });
}

void FillGlass(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint8_t colour) {
  const uint8_t c = colour / 4;
  ScanTriangle(x0, y0, x1, y1, x2, y2, [c](uint8_t* row, int32_t a, int32_t b) {
    for (int32_t x = a; x < b; ++x) row[x] = static_cast<uint8_t>(row[x] / 4 + c);  // <= 126
  });
}
