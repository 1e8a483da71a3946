// The depth list sort: its exact order on coinciding keys.
#include <gtest/gtest.h>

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
