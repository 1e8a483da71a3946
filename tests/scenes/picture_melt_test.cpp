// The picture melt: its in-place sweep, its area, and the first 150 ticks without a change.
#include <cstring>
#include <vector>

#include "effects2d/effects2d.h"
#include "scenes/scenes.h"
#include "test_support.h"

namespace {
uint8_t& Pixel(uint8_t* image, int y, int x) { return image[y * screenWidth + x]; }

void MeltAt(int32_t tick) {
  sceneClock = tick;
  DrawScene5Frame();
}

int LitPixels() {
  int lit = 0;
  for (int i = 0; i < screenBytes; ++i) lit += workBufferA[i] > 0;
  return lit;
}
}  // namespace

TEST(PictureMelt, UniformImageStaysAndNothingOutsideTheAreaChanges) {
  test_support::FreshMachine();
  FillBytes(workBufferA, screenBytes, 23);
  MeltAt(151);
  int changed = 0;
  for (int i = 0; i < screenBytes; ++i) changed += workBufferA[i] != 23;
  EXPECT_EQ(changed, 0);

  for (int i = 0; i < screenBytes; ++i) workBufferA[i] = static_cast<uint8_t>(Random(24));
  std::vector<uint8_t> before(workBufferA, workBufferA + screenBytes);
  MeltAt(150);
  EXPECT_EQ(std::memcmp(before.data(), workBufferA, screenBytes), 0) << "no melt up to 150";
  MeltAt(151);
  int outside = 0, inside = 0;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      const bool changes = Pixel(workBufferA, y, x) != before[static_cast<size_t>(y * screenWidth + x)];
      (x >= 16 && x <= 580 && y >= 17 && y <= 330 ? inside : outside) += changes;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
}

TEST(PictureMelt, BrightPixelSpreadsThroughTheAlreadyMeltedLeft) {
  test_support::FreshMachine();
  FillBytes(workBufferA, screenBytes, 0);
  Pixel(workBufferA, 100, 100) = 60;
  MeltAt(200);
  // Left neighbours come from this pass, right ones from the last: 97 sees 60 three to its
  // right, 98 sees 97's 10 and the 60, and so on.
  const int expected[] = {0, 10, 11, 13, 5, 4, 3, 2, 1};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(Pixel(workBufferA, 100, 96 + k), expected[k]) << "column " << 96 + k;
  EXPECT_EQ(Pixel(workBufferA, 99, 100), 0);
  EXPECT_EQ(Pixel(workBufferA, 101, 100), 0);
}

// The melt lowers the brightest value of every row by at least one a pass (its left neighbours
// are already lower), so no picture on the 0..23 background outlasts 23 passes, tick 173.
// The show's picture is drawn in wide flat tones, its halo at the top level, to stay lit for
// most of that span: at tick 170, 20 passes in, a quarter of it must still be lit.
TEST(PictureMelt, TheShowsPictureStaysLitTwentyPassesIn) {
  test_support::FreshMachine();
  BuildPictureBackground();
  const int before = LitPixels();
  for (int32_t tick = 0; tick <= 170; ++tick) MeltAt(tick);
  const int after = LitPixels();
  EXPECT_GE(4 * after, before) << after << " of " << before << " pixels still lit at tick 170";
}
