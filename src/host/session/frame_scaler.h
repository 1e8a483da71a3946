// The picture's place in a window or video frame, and the capture's frame conversion: the
// screen's 640x400 indices through 256 palette entries, enlarged by whole steps (nearest) and
// reduced by area averaging to the picture's rectangle of a width x height frame; outside it
// black. Either packed RGB (3 or 4 bytes a pixel) or planar Y'CbCr 4:2:0 in BT.709 limited range
// (chroma of 2x2 pixels averaged; even sizes). Knows nothing of ffmpeg or of the show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/session/options.h"

// The picture's place in a w x h output: the whole of it for stretch, otherwise the largest
// rectangle of the aspect, centred. integerSteps keeps whole multiples of source rows (and,
// for square pixels or stretch, of columns) when at least one fits.
struct PictureRect {
  int x, y, w, h;
};
PictureRect FitPicture(int w, int h, PictureAspect aspect, bool integerSteps);

// rgb24: R, G, B bytes; bgr0: B, G, R, 0 (what a lossless encoder takes without conversion).
enum class FrameLayout { rgb24, bgr0, yuv420 };
constexpr int PackedComponents(FrameLayout layout) {
  return layout == FrameLayout::rgb24 ? 3 : layout == FrameLayout::bgr0 ? 4 : 0;
}
struct FrameScaler {
  int width = 0, height = 0;
  FrameLayout layout = FrameLayout::rgb24;
  PictureRect rect{};
  struct Tap {
    uint16_t source;  // source column or row
    uint32_t weight;  // out of 65536; an output's taps sum to 65536
  };
  std::vector<Tap> columnTaps, rowTaps;       // taps of every output column, row, in order
  std::vector<uint16_t> columnFirst, rowFirst;  // first tap of output i; entry count+1 ends
  std::vector<Tap> chromaTaps;                // yuv420: rows 2j and 2j+1 together, halved
  std::vector<uint16_t> chromaFirst;
  uint16_t colour[256][4];                    // the palette in the layout's components, * 256
  // Source rows scaled to the picture's width, component * 256: rgb24 interleaved
  // (400 x rect.w x 3); yuv420 in planes (luma 400 x rect.w, then Cb and Cr at half width).
  std::vector<uint16_t> rowScratch;
  std::vector<uint16_t> fullRow;              // yuv420: one row's components before halving
};
void SetUpFrameScaler(FrameScaler& scaler, int width, int height, PictureAspect aspect, FrameLayout layout);
size_t FrameBytes(const FrameScaler& scaler);
// Converts one screen (pixels: 640x400 indices, rgb: 8-bit palette) into out (FrameBytes).
void ScaleFrame(FrameScaler& scaler, const uint8_t* pixels, const uint8_t (*rgb)[3], uint8_t* out);
