// Integer triangle fillers into frameBuffer: one edge walker, one set-up, three pixel
// operations. Clipping is per row and per span only; callers keep triangles sane.
#include "engine3d/engine3d.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pc/target.h"
#include "platform/machine.h"

namespace {

// One edge, row by row: x is the recorded x of the current row (the last point the walk
// puts in it). Every row but the edge's last one advances by base or base + 1 steps,
// the extra step taken while err >= 0; the last row always holds the end point.
struct EdgeStepper {
  int32_t x;      // this row's recorded x
  int32_t err;    // >= 0: the next row takes the extra step
  int32_t incExtra;   // added to err by a row with the extra step
  int32_t dec;        // err of a row without it is higher by this
  int32_t stepExtra;  // sx * (base + 1): x steps of a row with the extra step
  int32_t sx;         // +1 or -1, the direction of x
  int32_t row;    // the row x belongs to: max(y1, 0)
  int32_t endRow; // y1 + |y2 - y1|, the row of the end point; below 0: nothing on the table
};

void AdvanceEdge(EdgeStepper& e) {
  // Masks, not conditions: the step pattern is irregular and would defeat prediction.
  const int32_t plain = e.err >> 31;  // all ones when err < 0: no extra step
  e.x += e.stepExtra - (e.sx & plain);
  e.err = (e.err + e.incExtra) + (e.dec & plain);
}

EdgeStepper StartEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int32_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const bool xMajor = dx >= dy;
  const int64_t major = xMajor ? dx : dy;
  const int64_t minor = xMajor ? dy : dx;
  const int32_t sx = x1 > x2 ? -1 : 1;
  EdgeStepper e = {x1, 0, 0, 0, 0, sx, y1, static_cast<int32_t>(y1 + static_cast<int64_t>(dy))};
  if (e.endRow < 0) return e;
  // Starting at minor - major (not the midpoint) makes the first run the longest.
  int64_t d = minor - major;
  int64_t x = x1;
  // Rows above the table are jumped over in one step: after i points the walk has taken
  // floor(i * minor / major) minor-axis steps, with d = minor - major + i * minor - that * major.
  if (y1 < 0) {
    const int64_t rows = -static_cast<int64_t>(y1);
    int64_t skip = rows;  // points to pass before reaching row 0
    if (xMajor) skip = (rows * major + minor - 1) / minor;  // minor > 0: the edge reaches row 0
    const int64_t minorSteps = skip * minor / major;
    if (xMajor) x += sx * skip;
    else x += sx * minorSteps;
    d += skip * minor - minorSteps * major;
    e.row = 0;
  }
  // From here d lies in [minor - major, minor), so 32-bit arithmetic is enough.
  e.x = static_cast<int32_t>(x);
  if (!xMajor) {  // one point a row: x steps when d >= 0
    e.err = static_cast<int32_t>(d), e.dec = static_cast<int32_t>(major);
    e.incExtra = static_cast<int32_t>(minor - major), e.stepExtra = sx;
    return e;
  }
  if (e.row == e.endRow) return e;  // minor may be 0: the end point alone gives the row
  // x-major: a row steps along x while d < 0, then takes one diagonal. With e = d + run *
  // minor in [0, minor) after a row's run, the next row's run is q steps while e < r, else
  // q - 1 (q, r = major / minor, major % minor): one division per edge, none per row.
  const int32_t major32 = static_cast<int32_t>(major), minor32 = static_cast<int32_t>(minor);
  const int32_t d32 = static_cast<int32_t>(d);
  const int32_t q = major32 / minor32, r = major32 % minor32;
  // Unskipped, d = minor - major and the first run is (major - 1) / minor.
  int32_t run = q - (r == 0 ? 1 : 0);
  if (y1 < 0) run = d32 >= 0 ? 0 : (minor32 - 1 - d32) / minor32;
  e.x += sx * run;
  e.err = r - 1 - (d32 + minor32 * run);
  e.incExtra = r - minor32, e.dec = minor32, e.stepExtra = sx * (q + 1);
  return e;
}

}  // namespace

void WalkEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t* table, int32_t lastRow) {
  EdgeStepper e = StartEdge(x1, y1, x2, y2);
  if (e.endRow < 0) return;
  const int32_t stop = e.endRow - 1 < lastRow ? e.endRow - 1 : lastRow;
  for (int32_t y = e.row; y <= stop; ++y) {
    table[y] = static_cast<int16_t>(e.x);
    AdvanceEdge(e);
  }
  if (e.endRow <= lastRow) table[e.endRow] = static_cast<int16_t>(x2);
}

namespace {

// Spans are short (about 28 pixels): a few overlapping 16-byte stores beat a library call
// and its string-store start-up. n > 0.
void FillSpan(uint8_t* p, int32_t n, uint8_t colour) {
  using Block = TargetBytes16;
  if (n >= 16) {
    const Block block = Block{} + colour;
    uint8_t* const end = p + n - 16;
    std::memcpy(p, &block, 16);
    std::memcpy(end, &block, 16);
    for (p += 16; p < end; p += 16) std::memcpy(p, &block, 16);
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

// Spans under 16 bytes: two overlapping pieces of `piece` bytes in one block, both read before
// either is written. piece <= n <= 2 * piece.
template <int piece, typename Op>
void ApplyPieces(uint8_t* p, int32_t n, Op op) {
  TargetBytes16 block = {};
  auto* lanes = reinterpret_cast<uint8_t*>(&block);
  std::memcpy(lanes, p, piece);
  std::memcpy(lanes + 8, p + n - piece, piece);
  block = op(block);
  std::memcpy(p, lanes, piece);
  std::memcpy(p + n - piece, lanes + 8, piece);
}

// Applies op to every byte of a span a 16-byte block at a time (op maps each lane alone).
// The last block overlaps the one before and is read before any is written, so bytes
// written twice get the same value. n > 0.
template <typename Op>
void ApplySpan(uint8_t* p, int32_t n, Op op) {
  using Block = TargetBytes16;
  if (n >= 16) {
    uint8_t* const tail = p + n - 16;
    Block last, block;
    std::memcpy(&last, tail, 16);
    last = op(last);
    for (; p < tail; p += 16) {
      std::memcpy(&block, p, 16);
      block = op(block);
      std::memcpy(p, &block, 16);
    }
    std::memcpy(tail, &last, 16);
  } else if (n >= 8) {
    ApplyPieces<8>(p, n, op);
  } else if (n >= 4) {
    ApplyPieces<4>(p, n, op);
  } else if (n >= 2) {
    ApplyPieces<2>(p, n, op);
  } else {
    ApplyPieces<1>(p, 1, op);
  }
}

// Rows first..last of a triangle between two edges, both already at row first.
template <typename Draw>
void ScanRows(int32_t first, int32_t last, EdgeStepper& longEdge, EdgeStepper& shortEdge,
              Draw& draw) {
  for (int32_t y = first; y <= last; ++y) {
    // Rows hold 16-bit x, as an edge table does.
    int32_t a = static_cast<int16_t>(longEdge.x), b = static_cast<int16_t>(shortEdge.x);
    AdvanceEdge(longEdge);
    AdvanceEdge(shortEdge);
    if (a > b) std::swap(a, b);
    if (a < 0) a = 0;
    if (b > screenWidth - 1) b = screenWidth - 1;  // exclusive end: column 639 never drawn
    if (b > a) draw(frameBuffer + y * screenWidth, a, b);
  }
}

// Sorts the corners by row, walks the three edges and calls draw(row, a, b) for every row
// with a non-empty span a..b-1, already clipped to the frame.
template <typename Draw>
void ScanTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  Draw draw) {
  // Corners by row, equal rows in their given order (as two bubble passes leave them):
  // row and corner number in one key, ordered without branches.
  const int32_t xs[3] = {x0, x1, x2};
  const int64_t k0 = static_cast<int64_t>(y0) * 4, k1 = static_cast<int64_t>(y1) * 4 + 1;
  const int64_t k2 = static_cast<int64_t>(y2) * 4 + 2;
  const int64_t lo = std::min(k0, std::min(k1, k2)), hi = std::max(k0, std::max(k1, k2));
  const int64_t mid = k0 ^ k1 ^ k2 ^ lo ^ hi;
  x0 = xs[lo & 3], x1 = xs[mid & 3], x2 = xs[hi & 3];
  y0 = static_cast<int32_t>(lo >> 2), y1 = static_cast<int32_t>(mid >> 2);
  y2 = static_cast<int32_t>(hi >> 2);
  const int32_t top = y0 > 0 ? y0 : 0;
  const int32_t bottom = y2 < screenHeight - 1 ? y2 : screenHeight - 1;
  if (bottom - top <= 0) return;  // a single remaining row draws nothing
  // Both edges end at corner 2, so its row is empty and never drawn.
  const int32_t last = bottom < y2 ? bottom : y2 - 1;
  EdgeStepper longEdge = StartEdge(x0, y0, x2, y2);
  // The upper short edge owns the rows above corner 1, the lower one the rest.
  const int32_t split = y1 < last + 1 ? y1 : last + 1;
  if (top < split) {
    EdgeStepper upper = StartEdge(x0, y0, x1, y1);
    ScanRows(top, split - 1, longEdge, upper, draw);
  }
  EdgeStepper lower = StartEdge(x1, y1, x2, y2);
  ScanRows(split > top ? split : top, last, longEdge, lower, draw);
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
    ApplySpan(row + a, b - a, [c](TargetBytes16 v) { return v + c; });  // wraps
  });
}

void FillGlass(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint8_t colour) {
  const uint8_t c = colour / 4;
  ScanTriangle(x0, y0, x1, y1, x2, y2, [c](uint8_t* row, int32_t a, int32_t b) {
    ApplySpan(row + a, b - a, [c](TargetBytes16 v) { return (v >> 2) + c; });  // <= 126
  });
}
