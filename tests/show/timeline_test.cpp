// The timeline on the headless host: cues, end tests, frame counting and Esc.
#include "test_support.h"

using test_support::CapturedText;
using test_support::RunShow;

TEST(Timeline, EscFromTheFirstTitleFrameShowsOneFrame) {
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "0"}), 0);
  EXPECT_EQ(framesShown, 1);
  EXPECT_EQ(showPhase, 1);
  EXPECT_GE(showClock, 2);
  EXPECT_NE(CapturedText().find("Average framerate : "), std::string::npos);
}

TEST(Timeline, AFullRunEndsNearTick10788) {
  ASSERT_EQ(RunShow({"--seed", "1"}), 0);
  EXPECT_EQ(showPhase, 6);
  EXPECT_GE(showClock, 10788);
  EXPECT_LE(showClock, 10790);
}
