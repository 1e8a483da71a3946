// Golden screens of a whole headless show: screenshots at show ticks, each compared with
// tests/golden/NAME_TICK.png, where TICK is counted from the scene's start.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

inline void ExpectShowMatchesGoldens(const std::string& name, int32_t sceneStart, std::vector<int32_t> sceneTicks) {
  std::vector<std::string> args = {"--seed", "1", "--stop-at", std::to_string(sceneStart + sceneTicks.back() + 1)};
  const std::string dir = test_support::TestOutputDir();
  auto path = [&](int32_t t) { return dir + "/" + name + "_" + std::to_string(t) + ".png"; };
  for (int32_t t : sceneTicks) {
    args.push_back("--screenshot");
    args.push_back(std::to_string(sceneStart + t) + ":" + path(t));
  }
  ASSERT_EQ(test_support::RunShow(args), 0);
  for (int32_t t : sceneTicks) {
    std::vector<uint8_t> pixels, rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(test_support::ReadIndexedPng(path(t), pixels, rgb, w, h)) << path(t);
    ASSERT_EQ(rgb.size(), 768u);
    test_support::ExpectMatchesGolden(name + "_" + std::to_string(t), pixels.data(),
                                      reinterpret_cast<const uint8_t(*)[3]>(rgb.data()));
  }
}
