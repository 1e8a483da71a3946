// The exported content sheets: written, readable, of the promised sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <png.h>
#include <string>
#include <filesystem>

#include "host/effects2d_assets.h"
#include "test_support.h"

namespace {


TEST(Effects2dAssets, WritesTheFourSheets) {
  const std::string dir = test_support::TestOutputDir();
  std::string error;
  ASSERT_TRUE(ExportEffects2dAssets(dir, error)) << error;
  const struct {
    const char* name;
    int width, height;
  } files[] = {{"font.png", 576, 408}, {"greetings.png", 640, 600}, {"picture.png", 160, 128},
               {"picture-background.png", 640, 400}};
  for (const auto& f : files) {
    const std::string path = std::string(dir) + "/" + f.name;
    std::vector<uint8_t> pixels, rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(test_support::ReadIndexedPng(path, pixels, rgb, w, h)) << f.name;
    EXPECT_EQ(w, f.width) << f.name;
    EXPECT_EQ(h, f.height) << f.name;
    std::remove(path.c_str());
  }
  std::filesystem::remove(dir);
  EXPECT_FALSE(ExportEffects2dAssets("/nonexistent/dir", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
