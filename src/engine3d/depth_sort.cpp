// The painter's list: entries appended by the renderers, sorted in place by ascending
// squared distance. The exact partition scheme fixes the order of equal keys.
#include "engine3d/engine3d.h"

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

void SortDepthList() {
  if (depthCount > 1) QuickSortRange(0, depthCount - 1);
}
