// Scenes 3 to 5 inside the whole headless show: the screen at fixed ticks against reviewed
// golden images, and frame counting across the melt. Two show runs in all, as they are slow.
#include <string>
#include <vector>

#include "test_support.h"

using test_support::RunShow;

TEST(FlightShow, ScreensMatchGoldensAndTheMeltCountsNoFrame) {
  struct Shot { int32_t tick; const char* name; };
  const Shot shots[] = {
      {4760, "scene3_dissolve"},       {5200, "scene3_trails_grid"},   {5400, "scene3_cleared_grid"},
      {6210, "scene3_fade_out"},       {6700, "scene4_flight"},        {8150, "scene4_view_mid_fade"},
      {8600, "scene4_picture_reveal"}, {8790, "scene4_end_frame"},     {8900, "scene5_picture"},
      {8960, "scene5_melting"},
  };
  // Esc from 9060 ends the show some 260 melt frames in, from 8790 on the melt's first frame.
  std::vector<std::string> arguments{"--seed", "1", "--stop-at", "9060"};
  const std::string dir = test_support::TestOutputDir() + "/";
  for (const Shot& s : shots) {
    arguments.push_back("--screenshot");
    arguments.push_back(std::to_string(s.tick) + ":" + dir + s.name + ".png");
  }
  ASSERT_EQ(RunShow(arguments), 0);
  ASSERT_EQ(showPhase, 5);
  const int32_t late = framesShown;
  for (const Shot& s : shots) {
    std::vector<uint8_t> pixels, rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(test_support::ReadIndexedPng(dir + s.name + ".png", pixels, rgb, width, height)) << s.name;
    ASSERT_EQ(rgb.size(), 768u) << s.name;
    test_support::ExpectMatchesGolden(s.name, pixels.data(), reinterpret_cast<const uint8_t(*)[3]>(rgb.data()));
  }

  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "8790"}), 0);
  ASSERT_EQ(showPhase, 5);
  EXPECT_EQ(framesShown, late);
}
