// The sine and cosine byte tables: rounded to nearest, not truncated, over 0..254.
#include <gtest/gtest.h>

#include "scenes/scenes.h"

TEST(SinCosTables, EntriesAreRoundedAndSpan0To254) {
  BuildSinCosTables();
  const struct {
    int i;
    int sine, cosine;
  } cases[] = {{0, 127, 254},  {1, 130, 254},   {10, 158, 250}, {32, 217, 217}, {64, 254, 127},
               {100, 208, 29}, {128, 127, 0},   {192, 0, 127},  {200, 2, 152},  {255, 124, 254}};
  for (const auto& c : cases) {
    EXPECT_EQ(sinTab[c.i], c.sine) << c.i;
    EXPECT_EQ(cosTab[c.i], c.cosine) << c.i;
  }
}
