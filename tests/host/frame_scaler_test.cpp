// The picture's place in an output and the capture's frame conversion: letterboxing, whole
// steps, area blending at row edges, and the BT.709 limited-range values.
#include <gtest/gtest.h>

#include <vector>

#include "host/session/frame_scaler.h"

TEST(FitPicture, PlacesThePictureForEachAspect) {
  const struct {
    int w, h;
    PictureAspect aspect;
    bool integer;
    PictureRect expected;
  } cases[] = {
      {1280, 960, PictureAspect::fourByThree, false, {0, 0, 1280, 960}},
      {1600, 960, PictureAspect::fourByThree, false, {160, 0, 1280, 960}},
      {1280, 1024, PictureAspect::fourByThree, false, {0, 32, 1280, 960}},
      {1920, 1080, PictureAspect::fourByThree, false, {240, 0, 1440, 1080}},
      {1280, 960, PictureAspect::square, false, {0, 80, 1280, 800}},
      {1000, 700, PictureAspect::stretch, false, {0, 0, 1000, 700}},
      // Whole multiples of rows; with 4:3 the columns follow the aspect.
      {1280, 960, PictureAspect::fourByThree, true, {106, 80, 1067, 800}},
      {1920, 1080, PictureAspect::square, true, {320, 140, 1280, 800}},
      {1400, 900, PictureAspect::stretch, true, {60, 50, 1280, 800}},
      {500, 300, PictureAspect::fourByThree, true, {50, 0, 400, 300}},  // none fits: smooth
  };
  for (const auto& c : cases) {
    const PictureRect r = FitPicture(c.w, c.h, c.aspect, c.integer);
    EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
  }
}

namespace {
struct Screen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(256000, 0);
  uint8_t rgb[256][3] = {};
};

std::vector<uint8_t> Convert(const Screen& s, int w, int h, FrameLayout layout) {
  FrameScaler scaler;
  SetUpFrameScaler(scaler, w, h, PictureAspect::fourByThree, layout);
  std::vector<uint8_t> out(FrameBytes(scaler), 0xEE);
  ScaleFrame(scaler, s.pixels.data(), s.rgb, out.data());
  return out;
}
}  // namespace

TEST(FrameScaler, RowsBlendByAreaAndColumnsEnlargeByWholeSteps) {
  Screen s;
  s.rgb[1][0] = s.rgb[1][1] = s.rgb[1][2] = 255;
  for (int x = 0; x < 640; ++x) s.pixels[x] = 1;  // row 0 white, the rest black
  s.pixels[640 * 5 + 7] = 1;                      // one white pixel in row 5
  const std::vector<uint8_t> f = Convert(s, 1280, 960, FrameLayout::rgb24);
  const auto at = [&](int x, int y) { return f[(static_cast<size_t>(y) * 1280 + x) * 3]; };
  // 400 rows to 960: output row j covers source rows [j*5/12, (j+1)*5/12).
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(0, 1), 255);
  EXPECT_EQ(at(0, 2), 102);  // 2/5 of row 0
  EXPECT_EQ(at(0, 3), 0);
  // Row 5 spans output rows 12 (whole) to 14 (partly); column 7 is output columns 14 and 15.
  EXPECT_EQ(at(14, 12), 255);
  EXPECT_EQ(at(15, 12), 255);
  EXPECT_EQ(at(13, 12), 0);
  EXPECT_EQ(at(16, 12), 0);
  EXPECT_EQ(at(14, 13), 255);
  EXPECT_EQ(at(14, 14), 102);  // 2/5 of row 5
  EXPECT_EQ(at(14, 11), 0);
}

TEST(FrameScaler, Yuv420IsLimitedRangeBt709WithBlackBars) {
  Screen s;
  s.rgb[0][0] = 255;  // every pixel pure red
  const std::vector<uint8_t> f = Convert(s, 1920, 1080, FrameLayout::yuv420);
  const size_t luma = 1920 * 1080, chroma = luma / 4;
  const auto y = [&](int x, int row) { return f[static_cast<size_t>(row) * 1920 + x]; };
  const auto cb = [&](int x, int row) { return f[luma + static_cast<size_t>(row) * 960 + x]; };
  const auto cr = [&](int x, int row) { return f[luma + chroma + static_cast<size_t>(row) * 960 + x]; };
  // The 1440-wide picture sits between bars of 240 columns.
  EXPECT_EQ(y(239, 500), 16);
  EXPECT_EQ(cb(119, 250), 128);
  EXPECT_EQ(cr(119, 250), 128);
  EXPECT_EQ(y(1680, 500), 16);
  EXPECT_EQ(y(240, 0), 63);    // 16 + 219 * 0.2126
  EXPECT_EQ(cb(120, 0), 102);  // 128 - 224 * 0.2126 / 1.8556
  EXPECT_EQ(cr(120, 0), 240);  // 128 + 112
  EXPECT_EQ(y(1679, 1079), 63);
}

// The lossless encoder's layout is the same picture as RGB, reordered, with a zero fourth byte:
// whole steps, area blending and letterboxing alike.
TEST(FrameScaler, Bgr0IsRgbReorderedAtEverySize) {
  Screen s;
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint8_t>(i * 7 + i / 640 * 3);
  for (int i = 0; i < 256; ++i) s.rgb[i][0] = static_cast<uint8_t>(i), s.rgb[i][1] = static_cast<uint8_t>(255 - i), s.rgb[i][2] = static_cast<uint8_t>(i * 5);
  const int sizes[][2] = {{1280, 960}, {1920, 1080}, {320, 240}, {1000, 700}, {64, 48}};
  for (const auto& size : sizes) {
    const std::vector<uint8_t> rgb = Convert(s, size[0], size[1], FrameLayout::rgb24);
    const std::vector<uint8_t> bgr0 = Convert(s, size[0], size[1], FrameLayout::bgr0);
    ASSERT_EQ(bgr0.size(), rgb.size() / 3 * 4);
    size_t wrong = 0;
    for (size_t p = 0; p < rgb.size() / 3; ++p) {
      wrong += bgr0[4 * p] != rgb[3 * p + 2] || bgr0[4 * p + 1] != rgb[3 * p + 1] || bgr0[4 * p + 2] != rgb[3 * p] ||
               bgr0[4 * p + 3] != 0;
    }
    EXPECT_EQ(wrong, 0u) << size[0] << "x" << size[1];
  }
}
