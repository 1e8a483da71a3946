// The painter's list: entries appended by the renderers, sorted in place by ascending
// squared distance. The exact partition scheme fixes the order of equal keys.
#include "engine3d/engine3d.h"

#include <cstdint>
#include <cstring>
#include <utility>

DepthEntry depthList[depthCapacity];
uint16_t depthCount = 0;

void QuickSortRange(int32_t lo, int32_t hi) {
  int32_t i = lo, j = hi;
  const double pivot = depthList[(lo + hi) / 2].key;
  do {
    // Strict comparisons: entries equal to the pivot stop both scans and are exchanged.
    while (depthList[i].key < pivot) ++i;
    while (depthList[j].key > pivot) --j;
    if (i <= j) {
      std::swap(depthList[i], depthList[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) QuickSortRange(lo, j);
  if (i < hi) QuickSortRange(i, hi);
}

namespace {

// A key's bits as an unsigned number in the keys' own order (negative keys reversed).
uint64_t OrderedBits(double key) {
  uint64_t bits;
  std::memcpy(&bits, &key, sizeof bits);
  return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

// Distinct keys have one ascending order, whatever the sort: a byte-wise radix sort finds
// it without the quicksort's unpredictable comparisons. Coinciding keys (or a NaN) leave
// the list as it was and return false: only the partition scheme knows their order.
bool SortDistinctKeys() {
  const int32_t n = depthCount;
  static uint64_t bits[2][depthCapacity];
  static uint16_t order[2][depthCapacity];
  static DepthEntry sorted[depthCapacity];
  static int32_t counts[8][256];
  std::memset(counts, 0, sizeof counts);
  for (int32_t i = 0; i < n; ++i) {
    if (depthList[i].key != depthList[i].key) return false;  // NaN
    const uint64_t b = OrderedBits(depthList[i].key);
    bits[0][i] = b;
    order[0][i] = static_cast<uint16_t>(i);
    for (int digit = 0; digit < 8; ++digit) ++counts[digit][(b >> (8 * digit)) & 0xFF];
  }
  int from = 0;
  for (int digit = 0; digit < 8; ++digit) {
    int32_t* const count = counts[digit];
    if (count[(bits[from][0] >> (8 * digit)) & 0xFF] == n) continue;  // the same byte everywhere
    int32_t start = 0;
    for (int v = 0; v < 256; ++v) {
      const int32_t c = count[v];
      count[v] = start;
      start += c;
    }
    const int to = 1 - from;
    for (int32_t i = 0; i < n; ++i) {
      const uint64_t b = bits[from][i];
      const int32_t slot = count[(b >> (8 * digit)) & 0xFF]++;
      bits[to][slot] = b;
      order[to][slot] = order[from][i];
    }
    from = to;
  }
  for (int32_t i = 1; i < n; ++i)
    if (bits[from][i] == bits[from][i - 1] ||
        depthList[order[from][i]].key == depthList[order[from][i - 1]].key)  // also 0 and -0
      return false;
  for (int32_t i = 0; i < n; ++i) sorted[i] = depthList[order[from][i]];
  std::memcpy(depthList, sorted, static_cast<size_t>(n) * sizeof(DepthEntry));
  return true;
}

}  // namespace

void SortDepthList() {
  if (depthCount > 1 && !SortDistinctKeys()) QuickSortRange(0, depthCount - 1);
}
