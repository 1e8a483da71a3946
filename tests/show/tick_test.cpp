// The tick the show hooks to the timer: both clocks at 50 Hz, nothing while a tick runs.
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "platform/machine.h"
#include "show/show.h"
#include "test_support.h"

TEST(TickService, AdvancesBothClocksAtFiftyHertz) {
  test_support::FreshMachine();
  HookTimer(TickService);
  const PcTime start = HeadlessNow();
  HeadlessAdvanceTo(start + pitInputHz * 10ull);  // ten seconds
  EXPECT_EQ(showClock, 500);  // 1193182 / 23863 = 50.0013 a second
  EXPECT_EQ(sceneClock, 500);
  UnhookTimer();
  HeadlessAdvanceTo(HeadlessNow() + pitInputHz);
  EXPECT_EQ(showClock, 500);  // unhooked: the clocks stop
}

TEST(TickService, IsSkippedWhileBusy) {
  test_support::FreshMachine();
  tickBusy = 1;
  TickService();
  EXPECT_EQ(showClock, 0);
  tickBusy = 0;
  TickService();
  EXPECT_EQ(showClock, 1);
}
