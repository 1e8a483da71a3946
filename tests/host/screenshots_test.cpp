// Screenshots as a run takes them: the file and its pixel shape, and the two ways a run fails
// for them (a file that cannot be written, a tick never reached), each said on stderr.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/scratch.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;

// The pHYs chunk's fields (pixels a unit across, down, unit); all -1 when there is none.
std::array<long, 3> PhysicalPixels(const fs::path& png) {
  std::ifstream in(png, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    return long(uint8_t(d[at])) << 24 | long(uint8_t(d[at + 1])) << 16 | long(uint8_t(d[at + 2])) << 8 | long(uint8_t(d[at + 3]));
  };
  for (size_t at = 8; at + 8 <= d.size(); at += 12 + static_cast<size_t>(u32(at)))
    if (d.compare(at + 4, 4, "pHYs") == 0 && at + 17 <= d.size()) return {u32(at + 8), u32(at + 12), long(uint8_t(d[at + 16]))};
  return {-1, -1, -1};
}

// Each case runs part of a show; the machine is left fresh for whatever test runs next (some
// wait for the show clock to reach a tick).
class Screenshots : public testing::Test {
 protected:
  void TearDown() override { test_support::FreshMachine(); }
};

TEST_F(Screenshots, TheScreenAsAnIndexedPngShownAtFourByThree) {
  const host_test::ScratchDirectory scratch("screenshots");
  ASSERT_EQ(test_support::RunShow({"--seed", "1", "--stop-at", "60", "--screenshot", "50:a.png"}), 0);
  std::vector<uint8_t> pixels, rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(test_support::ReadIndexedPng("a.png", pixels, rgb, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  // 6 pixels a unit across, 5 down: each pixel 5:6 wide to tall, as 640x400 fills 4:3
  EXPECT_EQ(PhysicalPixels("a.png"), (std::array<long, 3>{6, 5, 0}));
}

TEST_F(Screenshots, ATickTheRunNeverReachesFailsTheRunAndSaysSo) {
  const host_test::ScratchDirectory scratch("screenshots");
  testing::internal::CaptureStderr();
  const int status = test_support::RunShow({"--seed", "1", "--stop-at", "40", "--screenshot", "20:early.png",
                                            "--screenshot", "5000:late.png"});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(fs::exists("early.png"));
  EXPECT_FALSE(fs::exists("late.png"));
  EXPECT_NE(said.find("screenshot at tick 5000 not taken"), std::string::npos) << said;
  EXPECT_NE(said.find("'late.png' not written"), std::string::npos) << said;
  EXPECT_EQ(said.find("early.png"), std::string::npos) << said;
}

TEST_F(Screenshots, AWriteFailureFailsTheRunAndLeavesNoFile) {
  host_test::SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  {
    std::ofstream filler(disk.path / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {}
  }
  const fs::path shot = disk.path / "shot.png";
  testing::internal::CaptureStderr();
  const int status = test_support::RunShow({"--seed", "1", "--stop-at", "40", "--screenshot", "30:" + shot.string()});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("screenshot at tick 30 not written"), std::string::npos) << said;
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path), fs::directory_iterator()), 1);  // the filler only
}
}  // namespace
