// The packed picture stream, unpacking and the picture background.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects2d/effects2d.h"
#include "platform/machine.h"

namespace {

// Decodes the packed picture stream independently of the code under test, then checks the unpacked
// image and the background made from it. Packets walks the stream once and returns a list of
// packets, which the first test replays against pictureImage and the copy in its target buffer.
// The background tests call BuildPictureBackground and read the shared workBufferA and
// workBufferC, so each call must leave both complete.
struct Packet {
  uint32_t at;       // read position of the packet
  uint32_t written;  // write position it starts at
  bool run;
  int count;
};

// A nonzero byte is a run length followed by one value. A zero byte is followed by a count and
// that many literals, so 0, 3, a, b, c takes five bytes and writes three.
std::vector<Packet> Packets() {
  std::vector<Packet> list;
  uint32_t read = 0, written = 0;
  while (read < pictureDataLength - 1) {
    const bool run = pictureData[read] != 0;
    const int count = run ? pictureData[read] : pictureData[read + 1];
    list.push_back({read, written, run, count});
    read += run ? 2 : 2u + static_cast<uint32_t>(count);
    written += static_cast<uint32_t>(count);
  }
  EXPECT_EQ(read, pictureDataLength);  // the last packet ends at the stream's last byte
  EXPECT_EQ(written, static_cast<uint32_t>(pictureBytes));
  return list;
}

TEST(Picture, StreamPacketsAndUnpack) {
  const std::vector<Packet> packets = Packets();
  int runs = 0, literals = 0;
  for (const Packet& p : packets) {
    EXPECT_GE(p.count, p.run ? 2 : 1);
    (p.run ? runs : literals)++;
  }
  EXPECT_GT(runs, 0);
  EXPECT_GT(literals, 0);

  static uint8_t target[screenBytes];
  // 0xee is 238, above the largest tripled picture value of 3 * 63 = 189, so an untouched pixel
  // cannot pass for a written one.
  std::memset(target, 0xee, sizeof target);
  UnpackPicture(target);
  for (const Packet& p : packets)
    for (int i = 0; i < p.count; ++i) {
      const uint8_t v = p.run ? pictureData[p.at + 1] : pictureData[p.at + 2 + i];
      ASSERT_EQ(pictureImage[p.written + i], v) << "packet at " << p.at;
    }
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = y >= 36 && y < 164 && x >= 80 && x < 240;
      const int want = inside ? 3 * pictureImage[(y - 36) * 160 + x - 80] : 0xee;
      ASSERT_EQ(target[y * 640 + x], want) << x << "," << y;
    }
  for (uint8_t v : pictureImage) ASSERT_LE(v, 63);
}

TEST(Picture, BackgroundRangeBordersAndRepeatability) {
  BuildPictureBackground();
  std::vector<uint8_t> first(workBufferA, workBufferA + screenBytes);
  int lit = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t v = workBufferA[y * 640 + x];
      // The darkened maximum is (3 * 63) >> 3 = 23, and averaging four such pixels cannot exceed
      // it.
      ASSERT_LE(v, 23);
      if (y < 72 || x < 160 || y == 399 || x == 639) {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
      lit += v > 0;
    }
  EXPECT_GT(lit, 20000);
  // workBufferC keeps the darkened picture.
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 160; ++c)
      ASSERT_EQ(workBufferC[(36 + r) * 640 + 80 + c], (3 * pictureImage[r * 160 + c]) >> 3);
  // Nonzero leftovers in both buffers would show up in the second build if it relied on their old
  // contents.
  std::memset(workBufferA, 7, screenBytes);
  std::memset(workBufferC, 9, screenBytes);
  BuildPictureBackground();
  EXPECT_EQ(std::memcmp(first.data(), workBufferA, screenBytes), 0);
}

TEST(Picture, BackgroundIsTheDoubledPictureSoftenedInPlace) {
  BuildPictureBackground();
  // Rebuild from the darkened quarter: doubled, then one sweep from the top-left that reuses
  // the pixels it has already replaced.
  static uint8_t expected[screenBytes];
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) expected[y * 640 + x] = workBufferC[(y / 2) * 640 + x / 2];
  for (int y = 1; y < 399; ++y)
    for (int x = 1; x < 639; ++x) {
      uint8_t* p = expected + y * 640 + x;
      *p = static_cast<uint8_t>((p[-640] + p[640] + p[-1] + p[1]) >> 2);
    }
  EXPECT_EQ(std::memcmp(expected, workBufferA, screenBytes), 0);
}

}  // namespace
