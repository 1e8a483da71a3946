// The packed greyscale picture: unpacking, and the darkened, doubled, softened full-screen
// background the picture scenes show. Knows the packet format, not how the picture was drawn.
#include "effects2d/effects2d.h"
#include "platform/machine.h"

#include <cstring>

PictureState pictureState;

void ResetPicture() { std::memset(&pictureState, 0, sizeof pictureState); }

void UnpackPicture(uint8_t* target) {
  std::memset(pictureImage, 0, pictureBytes);
  uint32_t read = 0;
  uint32_t write = 0;
  // Below length - 1: every packet is at least two bytes long.
  while (read < pictureDataLength - 1) {
    const uint8_t n = pictureData[read];
    if (n != 0) {
      std::memset(pictureImage + write, pictureData[read + 1], n);
      read += 2;
      write += n;
    } else {
      const uint8_t m = pictureData[read + 1];
      std::memcpy(pictureImage + write, pictureData + read + 2, m);
      read += 2u + m;
      write += m;
    }
  }
  for (int r = 0; r < pictureHeight; ++r)
    for (int c = 0; c < pictureWidth; ++c)
      target[(100 - pictureHeight / 2 + r) * screenWidth + pictureWidth / 2 + c] =
          static_cast<uint8_t>(3 * pictureImage[r * pictureWidth + c]);
}

namespace {

void Darken() {
  for (int y = 1; y <= 200; ++y)
    for (int x = 1; x <= 320; ++x) workBufferC[y * screenWidth + x] >>= 3;
}

void Enlarge() {
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x)
      workBufferA[y * screenWidth + x] = workBufferC[(y / 2) * screenWidth + x / 2];
}

// In place from the top-left: the pixel above and the one to the left are already softened.
void SoftenInPlace() {
  for (int y = 1; y <= screenHeight - 2; ++y) {
    for (int x = 1; x <= screenWidth - 2; ++x) {
      uint8_t* p = workBufferA + y * screenWidth + x;
      p[0] = static_cast<uint8_t>((p[-screenWidth] + p[screenWidth] + p[-1] + p[1]) >> 2);
    }
  }
}

}  // namespace

void BuildPictureBackground() {
  std::memset(workBufferA, 0, screenBytes);
  std::memset(workBufferC, 0, screenBytes);
  UnpackPicture(workBufferC);
  Darken();
  Enlarge();
  SoftenInPlace();
}
