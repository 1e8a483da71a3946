// Camera key interpolation, extrapolation after a slow frame, and the hold.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/engine3d.h"
#include "show/show.h"

namespace {

// Checks how AdvanceCamera turns a loaded key track into the shared camera matrix. The tests load
// keys with LoadTrack and call PrepareTrack before the first Advance, which sets sceneClock and
// passes its value on; currentKey carries over between calls. Filled gives the 16 elements
// distinct values, so a mixed-up element shows, while the step between two keys stays equal
// throughout.
Matrix4 Filled(double base) {
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = base + 10 * r + c;
  return m;
}

void Advance(int32_t clock) {
  sceneClock = clock;
  AdvanceCamera(sceneClock.load());
}

}  // namespace

TEST(CameraTrack, InterpolatesElementwiseAndHoldsAfterTheLastKey) {
  const Matrix4 keys[2] = {Filled(0), Filled(400)};
  const uint16_t times[2] = {0, 100};
  LoadTrack(keys, times, 2);
  EXPECT_EQ(camera.m[2][3], keys[0].m[2][3]);
  PrepareTrack();
  Advance(25);
  // A quarter of the way from base 0 to base 400 adds 100 to each element.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(camera.m[r][c], keys[0].m[r][c] + 100);
  Advance(100);
  EXPECT_DOUBLE_EQ(camera.m[1][2], keys[1].m[1][2]);
  Advance(101);
  EXPECT_DOUBLE_EQ(camera.m[1][2], keys[1].m[1][2]);
  Advance(5000);
  EXPECT_DOUBLE_EQ(camera.m[3][3], keys[1].m[3][3]);
  EXPECT_EQ(currentKey, 1);
}

TEST(CameraTrack, OneKeyPerCallExtrapolatesAlongTheOldSegment) {
  const Matrix4 keys[5] = {Filled(0), Filled(200), Filled(450), Filled(600), Filled(700)};
  const uint16_t times[5] = {0, 200, 450, 600, 2000};
  LoadTrack(keys, times, 5);
  PrepareTrack();
  Advance(1000);
  EXPECT_EQ(currentKey, 2);
  // Segment 1 -> 2 has slope 1 per tick; 800 ticks past key 1.
  EXPECT_DOUBLE_EQ(camera.m[0][0], 200 + 800);
  Advance(1000);
  EXPECT_EQ(currentKey, 3);
  // The repeated clock still moves on one key. Segment 2 -> 3 also rises 1 per tick, so both calls
  // give 1000 and only currentKey tells them apart.
  EXPECT_DOUBLE_EQ(camera.m[0][0], 450 + 550);
  Advance(1001);
  Advance(1002);
  EXPECT_EQ(currentKey, 4);  // never past keyCount - 1
  // On the call that reaches a key's time the next segment is already used.
  Advance(2000);
  EXPECT_DOUBLE_EQ(camera.m[0][0], 700);
}

TEST(CameraTrack, ShiftLowersEveryKeyButNotTheLoadedCamera) {
  const Matrix4 keys[3] = {Filled(0), Filled(1), Filled(2)};
  const uint16_t times[3] = {0, 10, 20};
  LoadTrack(keys, times, 3);
  ShiftTrackZ(-6000);
  EXPECT_EQ(camera.m[3][2], keys[0].m[3][2]);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(cameraTrack[k].keyMatrix.m[3][2], keys[k].m[3][2] - 6000);
  EXPECT_EQ(cameraTrack[1].keyMatrix.m[3][1], keys[1].m[3][1]);
}

TEST(CameraTrack, HalfwayBetweenPerpendicularKeysTheAxesShorten) {
  Matrix4 keys[2];
  SetIdentity(keys[0]);
  SetIdentity(keys[1]);
  keys[1].m[0][0] = 0;
  keys[1].m[0][1] = 1;
  keys[1].m[1][0] = -1;
  keys[1].m[1][1] = 0;
  const uint16_t times[2] = {0, 50};
  LoadTrack(keys, times, 2);
  PrepareTrack();
  Advance(25);
  // Elementwise blending does not renormalise: the x axis becomes (0.5, 0.5), of length sqrt(0.5).
  EXPECT_NEAR(std::hypot(camera.m[0][0], camera.m[0][1]), 0.7071, 1e-4);
}
