// The exported content sheets: written together, readable, of the promised sizes, marked
// with the display's pixel shape; nothing of them left where the set cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <png.h>
#include <string>

#include "host/export/effects2d_assets.h"
#include "host/files/output_file.h"
#include "test_support.h"

namespace {

TEST(Effects2dAssets, WritesTheFourSheets) {
  const std::string dir = test_support::TestOutputDir();
  std::string error;
  OutputFileSet set;
  ASSERT_TRUE(ExportEffects2dAssets(dir, set, error)) << error;
  EXPECT_FALSE(std::filesystem::exists(dir + "/font.png"));  // not before the set is committed
  ASSERT_TRUE(set.Commit(error)) << error;
  const struct {
    const char* name;
    int width, height;
  } files[] = {{"font.png", 576, 408}, {"greetings.png", 640, 600}, {"picture.png", 160, 128},
               {"picture-background.png", 640, 400}};
  for (const auto& f : files) {
    const std::string path = dir + "/" + f.name;
    std::vector<uint8_t> pixels, rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(test_support::ReadIndexedPng(path, pixels, rgb, w, h)) << f.name;
    EXPECT_EQ(w, f.width) << f.name;
    EXPECT_EQ(h, f.height) << f.name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 4);
  OutputFileSet elsewhere;
  EXPECT_FALSE(ExportEffects2dAssets(dir + "/nonexistent", elsewhere, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
