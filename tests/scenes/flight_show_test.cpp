// Scenes 3 to 5 inside the whole headless show: frame counting across the melt.
#include "test_support.h"

using test_support::RunShow;

TEST(FlightShow, MeltFramesAreNotCounted) {
  // Esc from 8790 ends the show on the melt's first frame, from 9000 some 200 frames later.
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "8790"}), 0);
  ASSERT_EQ(showPhase, 5);
  const int32_t early = framesShown;
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "9000"}), 0);
  ASSERT_EQ(showPhase, 5);
  EXPECT_GE(showClock, 9000);
  EXPECT_EQ(framesShown, early);
}
