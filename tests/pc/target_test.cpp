// The target's wide arithmetic: the long division that stands in where no 128-by-64 divide
// instruction exists, against the compiler's 128-bit division.
#include <gtest/gtest.h>

#include <random>

#include "pc/target.h"

namespace {
void ExpectQuotient(uint64_t high, uint64_t low, uint64_t d) {
  const PcWide n = (static_cast<PcWide>(high) << 64) | low;
  uint64_t remainder = 0;
  const uint64_t q = TargetDivide128Digits(high, low, d, remainder);
  EXPECT_EQ(q, static_cast<uint64_t>(n / d)) << std::hex << high << ':' << low << " / " << d;
  EXPECT_EQ(remainder, static_cast<uint64_t>(n % d)) << std::hex << high << ':' << low << " / " << d;
}
}  // namespace

// Each 32-bit digit's first guess is too high by up to two where the divisor's low half is
// large, and the normalizing shift runs from none to 63.
TEST(Target, LongDivisionGivesTheQuotientAndRemainder) {
  const uint64_t cases[][3] = {
      {0, 0, 1},
      {0, ~0ull, 1},
      {0, ~0ull, 3},
      {2, 0, 3},
      {0x7FFFFFFFFFFFFFFFull, ~0ull, 0x8000000000000000ull},
      {0xFFFFFFFEFFFFFFFFull, ~0ull, 0xFFFFFFFFFFFFFFFFull},
      {0x8000000000000000ull, 0, 0x8000000000000001ull},
      {0x7FFFFFFF, 0xFFFFFFFF00000000ull, 0x80000000FFFFFFFFull},
      {0xFFFF, 0x1234567890ABCDEFull, 0x10000},
      {0, 0, 0xFFFFFFFFFFFFFFFFull},
  };
  for (const auto& c : cases) ExpectQuotient(c[0], c[1], c[2]);
  std::mt19937_64 random(1);
  for (int i = 0; i < 200000; ++i) {
    uint64_t d = random() >> (random() % 64);
    if (d == 0) d = 1;
    const uint64_t high = i % 5 == 0 ? d - 1 : random() % d;
    const uint64_t low = i % 7 == 0 ? ~0ull : random();
    ExpectQuotient(high, low, d);
  }
}
