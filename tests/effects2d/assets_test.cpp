// The exported content sheets: written, readable, of the promised sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <png.h>
#include <string>
#include <unistd.h>

#include "host/effects2d_assets.h"

namespace {

bool PngSize(const std::string& path, unsigned& width, unsigned& height) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

TEST(Effects2dAssets, WritesTheFourSheets) {
  char dir[] = "/tmp/tavo_assets_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string error;
  ASSERT_TRUE(ExportEffects2dAssets(dir, error)) << error;
  const struct {
    const char* name;
    unsigned width, height;
  } files[] = {{"font.png", 576, 408}, {"greetings.png", 640, 600}, {"picture.png", 160, 128},
               {"picture-background.png", 640, 400}};
  for (const auto& f : files) {
    const std::string path = std::string(dir) + "/" + f.name;
    unsigned w = 0, h = 0;
    EXPECT_TRUE(PngSize(path, w, h)) << f.name;
    EXPECT_EQ(w, f.width) << f.name;
    EXPECT_EQ(h, f.height) << f.name;
    std::remove(path.c_str());
  }
  rmdir(dir);
  EXPECT_FALSE(ExportEffects2dAssets("/nonexistent/dir", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
