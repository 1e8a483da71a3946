// The 2D effects' content as greyscale PNG sheets; the show itself never writes files.
#include "host/effects2d_assets.h"

#include <cstdio>
#include <vector>

#include "effects2d/effects2d.h"
#include "host/png_file.h"
#include "platform/machine.h"

namespace {

// Grey levels 0..maximum spread over 0..255.
bool WriteGreyPng(const std::string& path, const std::vector<uint8_t>& pixels, int width,
                  int height, int maximum, std::string& error) {
  std::vector<uint8_t> grey(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const int v = pixels[i] * 255 / maximum;
    grey[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
  return WritePngFile(path, width, height, grey.data(), nullptr, error);
}

// 16 glyphs a row, each in a 9 x 17 cell (one pixel of gap), enlarged 4 times.
bool WriteFontSheet(const std::string& path, std::string& error) {
  constexpr int zoom = 4, cellW = 9, cellH = 17, width = 16 * cellW * zoom, height = 6 * cellH * zoom;
  std::vector<uint8_t> sheet(width * height, 0);
  for (int g = 0; g < fontGlyphCount; ++g)
    for (int y = 0; y < cellH * zoom; ++y)
      for (int x = 0; x < cellW * zoom; ++x) {
        const int r = y / zoom, c = x / zoom;
        const bool set = r < 16 && c < 8 && (font8x16[g * fontGlyphBytes + r] & (0x80 >> c));
        const bool cellGround = r < 16 && c < 8;
        sheet[((g / 16) * cellH * zoom + y) * width + (g % 16) * cellW * zoom + x] =
            set ? 3 : cellGround ? 1 : 0;
      }
  return WriteGreyPng(path, sheet, width, height, 3, error);
}

// Two images a row, entry k at column k mod 2, row k div 2.
bool WriteGreetingSheet(const std::string& path, std::string& error) {
  constexpr int width = 2 * greetingWidth, height = 12 * greetingHeight;
  std::vector<uint8_t> sheet(width * height);
  for (int k = 0; k < greetingCount; ++k)
    for (int y = 0; y < greetingHeight; ++y)
      for (int x = 0; x < greetingWidth; ++x)
        sheet[((k / 2) * greetingHeight + y) * width + (k % 2) * greetingWidth + x] =
            greetingImages[k][y * greetingWidth + x];
  return WriteGreyPng(path, sheet, width, height, 64, error);
}

}  // namespace

bool ExportEffects2dAssets(const std::string& dir, std::string& error) {
  BuildGreetingImages();
  BuildPictureBackground();  // also unpacks the picture into pictureImage
  const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  return WriteFontSheet(base + "font.png", error) &&
         WriteGreetingSheet(base + "greetings.png", error) &&
         WriteGreyPng(base + "picture.png",
                      std::vector<uint8_t>(pictureImage, pictureImage + pictureBytes), pictureWidth,
                      pictureHeight, 63, error) &&
         WriteGreyPng(base + "picture-background.png",
                      std::vector<uint8_t>(workBufferA, workBufferA + screenBytes), screenWidth,
                      screenHeight, 23, error);
}
