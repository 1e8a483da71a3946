// The reset to power-on: a show run after a whole show has left every record at its end
// still draws the reference screens of a show in a fresh process.
#include <gtest/gtest.h>

#include "scenes/show_goldens.h"
#include "test_support.h"

TEST(ResetShowState, AShowAfterAWholeShowStillMatchesTheGoldens) {
  ASSERT_EQ(test_support::RunShow({"--seed", "3"}), 0);
  ExpectShowMatchesGoldens("title", 0, {40, 330});
  ASSERT_EQ(test_support::RunShow({"--seed", "3"}), 0);
  ExpectShowMatchesGoldens("stone_circle", 1250, {60, 422, 1300});
}
