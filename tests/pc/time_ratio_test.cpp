// The 64-bit rescaling against the 128-bit products it stands for, over the clocks' own ratios
// and the counts where splitting by d matters: multiples of d, one below, and the top of range.
#include <gtest/gtest.h>

#include "pc/pc_host.h"
#include "pc/target.h"
#include "pc/time_ratio.h"

namespace {
TEST(TimeRatio, ScalingEqualsTheWideProductTruncatedAlike) {
  const uint64_t ratios[][2] = {{25175000, 800ull * pitInputHz}, {800ull * pitInputHz, 25175000},
                                {pitInputHz, 1000000000}, {1000000000, pitInputHz},
                                {UINT32_MAX, pitInputHz}, {pitInputHz, UINT32_MAX}, {44100, pitInputHz}, {1, 1}};
  for (const auto& [b, d] : ratios) {
    ASSERT_TRUE(ScaleFits(b, d));
    const uint64_t counts[] = {0, 1, d - 1, d, d + 1, 7 * d - 1, 123456789012345ull, UINT64_MAX / b,
                               UINT64_MAX - d, UINT64_MAX - 1, UINT64_MAX};
    for (const uint64_t a : counts) {
      const PcWide product = static_cast<PcWide>(a) * b;
      EXPECT_EQ(ScaleDown(a, b, d), static_cast<uint64_t>(product / d)) << a << " * " << b << " / " << d;
      EXPECT_EQ(ScaleUp(a, b, d), static_cast<uint64_t>((product + d - 1) / d)) << a << " * " << b << " / " << d;
    }
  }
}

TEST(TimeRatio, FitsOnlyWhereTheRemainderProductStaysBelowTwoToThe64) {
  EXPECT_TRUE(ScaleFits(UINT32_MAX, UINT32_MAX));
  EXPECT_TRUE(ScaleFits(UINT64_MAX - 1, 1));
  EXPECT_FALSE(ScaleFits(1ull << 32, (1ull << 32) + 2));
  EXPECT_FALSE(ScaleFits(1, 0));
}
}  // namespace
