// The depth list sort: its exact order on coinciding keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine3d/engine3d.h"

namespace {

std::vector<int32_t> SortedIndices(const std::vector<double>& keys) {
  depthCount = 0;
  for (double key : keys) {
    depthList[depthCount] = {1, depthCount, key};
    ++depthCount;
  }
  SortDepthList();
  std::vector<int32_t> order;
  for (int e = 0; e < depthCount; ++e) order.push_back(depthList[e].index);
  return order;
}

}  // namespace

TEST(DepthSort, OrderOfEqualKeysIsThePartitionsOwn) {
  EXPECT_EQ(SortedIndices({5, 1, 4, 1, 3}), (std::vector<int32_t>{3, 1, 4, 2, 0}));
  EXPECT_EQ(SortedIndices({7, 7, 7, 7, 7, 7, 7}), (std::vector<int32_t>{4, 5, 6, 3, 0, 1, 2}));
  EXPECT_EQ(SortedIndices({2}), (std::vector<int32_t>{0}));
  EXPECT_EQ(SortedIndices({}), (std::vector<int32_t>{}));
}

TEST(DepthSort, WholeEntriesMoveAndLargerSetsComeOutAscending) {
  std::vector<double> keys;
  for (int i = 0; i < 2400; ++i) keys.push_back((i * 7919) % 613);
  const std::vector<int32_t> order = SortedIndices(keys);
  std::vector<int> seen(keys.size(), 0);
  for (int e = 0; e < depthCount; ++e) {
    if (e > 0) {
      EXPECT_LE(depthList[e - 1].key, depthList[e].key);
    }
    EXPECT_EQ(depthList[e].key, keys[depthList[e].index]);  // key travels with its index
    ++seen[depthList[e].index];
  }
  for (int s : seen) EXPECT_EQ(s, 1);
}

// SortDepthList takes a shortcut when keys are distinct; whatever path it takes, the
// permutation must be the one QuickSortRange alone gives.
TEST(DepthSort, EveryKeySetGetsTheQuicksortsPermutation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  uint32_t seed = 99;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  std::vector<std::vector<double>> cases = {
      {3, -1, 2, -2147483648.0, 0.5, 1e300, -1e-300},  // distinct, signs mixed
      {0.0, -0.0, 1, -0.0, 0.0},                        // zeros compare equal
      {4, nan, 1, 3, nan, 2},
      {1, 2, 3, 4, 5, 6, 7, 8},
      {8, 7, 6, 5, 4, 3, 2, 1},
  };
  for (int c = 0; c < 6; ++c) {
    std::vector<double> keys;
    const int n = 50 + 400 * c;
    for (int i = 0; i < n; ++i) {
      // Even cases are almost surely distinct; odd ones repeat a few values often.
      const double key = c % 2 ? next(40) * 250000.0 : next(1u << 23) * 1.0e6 + next(1000) / 7.0;
      keys.push_back(key);
    }
    cases.push_back(keys);
  }
  for (const std::vector<double>& keys : cases) {
    const std::vector<int32_t> order = SortedIndices(keys);
    depthCount = 0;
    for (double key : keys) {
      depthList[depthCount] = {1, depthCount, key};
      ++depthCount;
    }
    if (depthCount > 1) QuickSortRange(0, depthCount - 1);
    std::vector<int32_t> expected;
    for (int e = 0; e < depthCount; ++e) expected.push_back(depthList[e].index);
    EXPECT_EQ(order, expected) << keys.size() << " keys, first " << keys[0];
  }
}
