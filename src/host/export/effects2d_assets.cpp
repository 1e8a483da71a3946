// The 2D effects' content as indexed PNG sheets, each index as the show uses it, each palette
// what the show displays it in; the show itself never writes files.
#include "host/export/effects2d_assets.h"

#include <cstdio>
#include <vector>

#include "effects2d/effects2d.h"
#include "host/files/output_file.h"
#include "host/files/png_file.h"
#include "pc/pc.h"
#include "platform/machine.h"
#include "scenes/scenes.h"

namespace {

// pixels keep their indices; colours are 6-bit levels, as the DAC holds them.
bool WriteIndexed(OutputFileSet& files, const std::string& path, const std::vector<uint8_t>& pixels, int width,
                  int height, const uint8_t (*colours)[3], std::string& error) {
  uint8_t rgb[256][3];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) rgb[i][c] = DacToByte(colours[i][c]);
  OutputFile* file = files.Add(path, error);
  if (!file) return false;
  if (EncodePng(*file, width, height, pixels.data(), rgb)) return true;
  file->Abandon("cannot encode the PNG image", error);
  return false;
}

// 16 glyphs a row, each in a 9 x 17 cell (one pixel of gap), enlarged 4 times.
bool WriteFontSheet(OutputFileSet& files, const std::string& path, std::string& error) {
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
  // The glyphs are drawn in many colours: white on a black cell, grey between the cells.
  uint8_t colours[256][3] = {{24, 24, 24}, {0, 0, 0}, {40, 40, 40}, {63, 63, 63}};
  return WriteIndexed(files, path, sheet, width, height, colours, error);
}

// Two images a row, entry k at column k mod 2, row k div 2.
bool WriteGreetingSheet(OutputFileSet& files, const std::string& path, std::string& error) {
  constexpr int width = 2 * greetingWidth, height = 12 * greetingHeight;
  std::vector<uint8_t> sheet(width * height);
  for (int k = 0; k < greetingCount; ++k)
    for (int y = 0; y < greetingHeight; ++y)
      for (int x = 0; x < greetingWidth; ++x)
        sheet[((k / 2) * greetingHeight + y) * width + (k % 2) * greetingWidth + x] =
            greetingImages[k][y * greetingWidth + x];
  uint8_t colours[256][3];
  GreetingColours(colours);  // the canvas they are stamped on is shown in these
  return WriteIndexed(files, path, sheet, width, height, colours, error);
}

}  // namespace

bool ExportEffects2dAssets(const std::string& dir, OutputFileSet& files, std::string& error) {
  BuildGreetingImages();
  BuildPictureBackground();  // also unpacks the picture into pictureImage
  // The picture is shown only as its background: level v darkened to entry 3v / 8.
  uint8_t shown[256][3], picture[256][3] = {};
  PictureColours(shown);
  for (int v = 0; v < 64; ++v)
    for (int c = 0; c < 3; ++c) picture[v][c] = shown[3 * v >> 3][c];
  const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  return WriteFontSheet(files, base + "font.png", error) &&
         WriteGreetingSheet(files, base + "greetings.png", error) &&
         WriteIndexed(files, base + "picture.png", std::vector<uint8_t>(pictureImage, pictureImage + pictureBytes),
                      pictureWidth, pictureHeight, picture, error) &&
         WriteIndexed(files, base + "picture-background.png",
                      std::vector<uint8_t>(workBufferA, workBufferA + screenBytes), screenWidth, screenHeight, shown,
                      error);
}
