// The painter's list: entries appended by the renderers, sorted in place by ascending
// squared distance. The exact partition scheme fixes the order of equal keys.
#include "engine3d/engine3d.h"

#include <cstdint>
#include <cstring>
#include <utility>

DepthState depthState;

void ResetDepthState() { std::memset(&depthState, 0, sizeof depthState); }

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

// Distinct keys have one ascending order, whatever the sort: the keys' bits are spread
// into about as many buckets as entries (bits in key order, so buckets are in key order
// and roughly logarithmic in distance), and one insertion pass orders each bucket.
// Coinciding keys (or a NaN) leave the list as it was and return false: only the
// partition scheme knows their order.
bool SortDistinctKeys() {
  const int32_t n = depthCount;
  constexpr int32_t maxBuckets = 8192;  // a power of two at least depthCapacity
  static_assert(maxBuckets >= depthCapacity);
  static uint64_t bits[depthCapacity], sortedBits[depthCapacity];
  static uint16_t sortedOrder[depthCapacity];
  static int32_t bucketStart[maxBuckets + 1];
  static DepthEntry sorted[depthCapacity];
  uint64_t lo = ~uint64_t{0}, hi = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (depthList[i].key != depthList[i].key) return false;  // NaN
    const uint64_t b = OrderedBits(depthList[i].key);
    bits[i] = b;
    lo = b < lo ? b : lo;
    hi = b > hi ? b : hi;
  }
  int32_t buckets = 1;
  while (buckets < n) buckets *= 2;
  int shift = 0;
  while (((hi - lo) >> shift) >= static_cast<uint64_t>(buckets)) ++shift;
  std::memset(bucketStart, 0, static_cast<size_t>(buckets + 1) * sizeof(int32_t));
  for (int32_t i = 0; i < n; ++i) ++bucketStart[((bits[i] - lo) >> shift) + 1];
  for (int32_t k = 1; k <= buckets; ++k) bucketStart[k] += bucketStart[k - 1];
  for (int32_t i = 0; i < n; ++i) {
    const int32_t slot = bucketStart[(bits[i] - lo) >> shift]++;
    sortedBits[slot] = bits[i];
    sortedOrder[slot] = static_cast<uint16_t>(i);
  }
  for (int32_t i = 1; i < n; ++i) {  // moves stay inside a bucket
    const uint64_t b = sortedBits[i];
    const uint16_t o = sortedOrder[i];
    int32_t j = i;
    for (; j > 0 && sortedBits[j - 1] > b; --j) {
      sortedBits[j] = sortedBits[j - 1];
      sortedOrder[j] = sortedOrder[j - 1];
    }
    sortedBits[j] = b;
    sortedOrder[j] = o;
  }
  for (int32_t i = 0; i < n; ++i) {
    sorted[i] = depthList[sortedOrder[i]];
    if (i > 0 && sorted[i].key == sorted[i - 1].key) return false;  // also 0 and -0
  }
  std::memcpy(depthList, sorted, static_cast<size_t>(n) * sizeof(DepthEntry));
  return true;
}

}  // namespace

void SortDepthList() {
  if (depthCount > 1 && !SortDistinctKeys()) QuickSortRange(0, depthCount - 1);
}
