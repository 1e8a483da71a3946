// Camera keys written as integers: each number is the double its decimal literal would be.
#include <gtest/gtest.h>

#include "scenes/fixed_keys.h"

TEST(FixedKeys, EachNumberIsItsDecimalLiteralAndColumnThreeIsAffine) {
  // Rows 0 to 2 count in ten-thousandths and row 3 in hundredths: -5028 stands for -0.5028, but
  // 431863 for 4318.63.
  const FixedKey fixed[] = {{{-5028, -8626, 561}, {-10000, 0, 9981}, {1, -1, 3333}, {431863, -102745, 7}},
                            {{9999, 2, -30}, {7, 8, 9}, {10, 11, 12}, {1, -1, 35808032}}};
  const double want[2][4][3] = {{{-0.5028, -0.8626, 0.0561}, {-1.0, 0.0, 0.9981}, {0.0001, -0.0001, 0.3333},
                                 {4318.63, -1027.45, 0.07}},
                                {{0.9999, 0.0002, -0.003}, {0.0007, 0.0008, 0.0009}, {0.001, 0.0011, 0.0012},
                                 {0.01, -0.01, 358080.32}}};
  Matrix4 keys[2];
  KeysFromFixed(keys, fixed, 2);
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < 4; ++r) {
      // Exact comparison, no tolerance: dividing by 10000 or 100 rounds once, as the literal does,
      // while multiplying by an inexact 0.0001 could miss by a last bit.
      for (int c = 0; c < 3; ++c) EXPECT_EQ(keys[k].m[r][c], want[k][r][c]) << k << r << c;
      // FixedKey stores no fourth column, so the conversion must fill in 0, 0, 0, 1.
      EXPECT_EQ(keys[k].m[r][3], r == 3 ? 1.0 : 0.0);
    }
}
