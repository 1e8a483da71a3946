// The picture's place in an output, and the capture's frame conversion: 256 palette entries
// per frame, then a table lookup per source pixel, enlargement by whole steps and an area
// reduction in integers. Knows nothing of ffmpeg or of the show.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/session/frame_scaler.h"
#include "platform/machine.h"

namespace {
constexpr int sourceW = screenWidth, sourceH = screenHeight;

int Centre(int outer, int inner) { return (outer - inner) / 2; }

// Output i covers [i*E/n, (i+1)*E/n) of the enlarged line of E = source*factor; source pixel s
// covers [s*factor, (s+1)*factor). Scaled by n, every bound is an integer.
void BuildTaps(int source, int n, std::vector<FrameScaler::Tap>& taps, std::vector<uint16_t>& first) {
  const int factor = (n + source - 1) / source;
  const int64_t enlarged = int64_t{source} * factor;
  taps.clear();
  first.assign(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    first[static_cast<size_t>(i)] = static_cast<uint16_t>(taps.size());
    const int64_t lo = i * enlarged, hi = (i + 1) * enlarged;
    const size_t start = taps.size();
    uint32_t given = 0;
    for (int64_t s = lo / (int64_t{factor} * n); s < source && s * factor * n < hi; ++s) {
      const int64_t a = std::max(lo, s * factor * n), b = std::min(hi, (s + 1) * factor * n);
      if (b <= a) continue;
      const auto weight = static_cast<uint32_t>((b - a) * 65536 / enlarged);
      taps.push_back({static_cast<uint16_t>(s), weight});
      given += weight;
    }
    // Rounding down leaves a few units over: the largest tap takes them, so flat areas stay exact.
    auto largest = std::max_element(taps.begin() + static_cast<std::ptrdiff_t>(start), taps.end(),
                                    [](const auto& p, const auto& q) { return p.weight < q.weight; });
    largest->weight += 65536 - given;
  }
  first[static_cast<size_t>(n)] = static_cast<uint16_t>(taps.size());
}
}  // namespace

PictureRect FitPicture(int w, int h, PictureAspect aspect, bool integerSteps) {
  if (aspect == PictureAspect::stretch) {
    const int fx = w / sourceW, fy = h / sourceH;
    if (!integerSteps || fx < 1 || fy < 1) return {0, 0, w, h};
    return {Centre(w, sourceW * fx), Centre(h, sourceH * fy), sourceW * fx, sourceH * fy};
  }
  // Width over height: 4:3, or 640:400 for square pixels.
  const int num = aspect == PictureAspect::square ? sourceW : 4;
  const int den = aspect == PictureAspect::square ? sourceH : 3;
  if (integerSteps) {
    int fy = h / sourceH;
    while (fy > 0 && int64_t{sourceH} * fy * num > int64_t{w} * den) --fy;
    if (fy > 0) {
      const int rh = sourceH * fy;
      const int rw = static_cast<int>((int64_t{rh} * num * 2 + den) / (den * 2));
      return {Centre(w, rw), Centre(h, rh), rw, rh};
    }
  }
  if (int64_t{w} * den > int64_t{h} * num) {
    const int rw = static_cast<int>((int64_t{h} * num * 2 + den) / (den * 2));
    return {Centre(w, rw), 0, rw, h};
  }
  const int rh = static_cast<int>((int64_t{w} * den * 2 + num) / (num * 2));
  return {0, Centre(h, rh), w, rh};
}

namespace {
// Chroma row j averages output rows 2j and 2j+1: their taps, merged, at half weight.
void BuildChromaTaps(FrameScaler& s) {
  s.chromaTaps.clear();
  s.chromaFirst.assign(static_cast<size_t>(s.rect.h / 2) + 1, 0);
  for (int j = 0; j < s.rect.h / 2; ++j) {
    s.chromaFirst[static_cast<size_t>(j)] = static_cast<uint16_t>(s.chromaTaps.size());
    const size_t start = s.chromaTaps.size();
    for (int row = 2 * j; row <= 2 * j + 1; ++row) {
      for (int t = s.rowFirst[row]; t < s.rowFirst[row + 1]; ++t) {
        const FrameScaler::Tap tap = s.rowTaps[t];
        if (s.chromaTaps.size() > start && s.chromaTaps.back().source == tap.source)
          s.chromaTaps.back().weight += tap.weight / 2;
        else
          s.chromaTaps.push_back({tap.source, tap.weight / 2});
      }
    }
    uint32_t given = 0;
    for (size_t t = start; t < s.chromaTaps.size(); ++t) given += s.chromaTaps[t].weight;
    auto largest = std::max_element(s.chromaTaps.begin() + static_cast<std::ptrdiff_t>(start), s.chromaTaps.end(),
                                    [](const auto& p, const auto& q) { return p.weight < q.weight; });
    largest->weight += 65536 - given;
  }
  s.chromaFirst[static_cast<size_t>(s.rect.h / 2)] = static_cast<uint16_t>(s.chromaTaps.size());
}
}  // namespace

void SetUpFrameScaler(FrameScaler& scaler, int width, int height, PictureAspect aspect, FrameLayout layout) {
  scaler.width = width, scaler.height = height, scaler.layout = layout;
  PictureRect r = FitPicture(width, height, aspect, false);
  if (layout == FrameLayout::yuv420) {  // whole 2x2 chroma blocks: even edges
    r.w &= ~1, r.h &= ~1, r.x = ((width - r.w) / 2) & ~1, r.y = ((height - r.h) / 2) & ~1;
  }
  scaler.rect = r;
  BuildTaps(sourceW, r.w, scaler.columnTaps, scaler.columnFirst);
  BuildTaps(sourceH, r.h, scaler.rowTaps, scaler.rowFirst);
  scaler.rowScratch.assign(static_cast<size_t>(sourceH) * r.w * static_cast<size_t>(PackedComponents(layout) ? PackedComponents(layout) : 2), 0);
  scaler.fullRow.assign(static_cast<size_t>(r.w) * 3, 0);
  if (layout == FrameLayout::yuv420) BuildChromaTaps(scaler);
}

size_t FrameBytes(const FrameScaler& s) {
  const size_t pixels = static_cast<size_t>(s.width) * s.height;
  const int packed = PackedComponents(s.layout);
  return packed ? pixels * static_cast<size_t>(packed) : pixels + pixels / 2;
}

namespace {
uint16_t Fixed(double v, double low, double high) {
  return static_cast<uint16_t>(std::lround(std::clamp(v, low, high) * 256.0));
}

// 256 conversions a frame instead of one a pixel: the scaling below is linear, so it may
// follow the colour conversion.
void ConvertPalette(FrameScaler& s, const uint8_t (*rgb)[3]) {
  for (int i = 0; i < 256; ++i) {
    if (s.layout == FrameLayout::rgb24) {
      for (int c = 0; c < 3; ++c) s.colour[i][c] = static_cast<uint16_t>(rgb[i][c] << 8);
      continue;
    }
    if (s.layout == FrameLayout::bgr0) {
      for (int c = 0; c < 3; ++c) s.colour[i][c] = static_cast<uint16_t>(rgb[i][2 - c] << 8);
      s.colour[i][3] = 0;
      continue;
    }
    const double r = rgb[i][0] / 255.0, g = rgb[i][1] / 255.0, b = rgb[i][2] / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    s.colour[i][0] = Fixed(16 + 219 * y, 16, 235);
    s.colour[i][1] = Fixed(128 + 224 * (b - y) / 1.8556, 16, 240);
    s.colour[i][2] = Fixed(128 + 224 * (r - y) / 1.5748, 16, 240);
  }
}

// One source row to the picture's width, N components interleaved (the palette's first N):
// whole-step enlargement is a plain copy.
template <int N>
void ScaleColumns(FrameScaler& s, const uint8_t* line, uint16_t* row) {
  const int w = s.rect.w;
  if (w % sourceW == 0) {
    const int factor = w / sourceW;
    for (int x = 0; x < sourceW; ++x) {
      const uint16_t* c = s.colour[line[x]];
      for (int k = 0; k < factor; ++k, row += N)
        for (int i = 0; i < N; ++i) row[i] = c[i];
    }
    return;
  }
  for (int x = 0; x < w; ++x, row += N) {
    uint32_t acc[N] = {};
    for (int t = s.columnFirst[x]; t < s.columnFirst[x + 1]; ++t) {
      const FrameScaler::Tap tap = s.columnTaps[t];
      const uint16_t* c = s.colour[line[tap.source]];
      for (int i = 0; i < N; ++i) acc[i] += tap.weight * c[i];
    }
    for (int i = 0; i < N; ++i) row[i] = static_cast<uint16_t>((acc[i] + 32768) >> 16);
  }
}

// yuv420: the row into planes, chroma of column pairs averaged.
void SplitYuvRow(FrameScaler& s, int y) {
  const size_t w = static_cast<size_t>(s.rect.w);
  uint16_t* luma = s.rowScratch.data() + y * w;
  uint16_t* cb = s.rowScratch.data() + sourceH * w + y * (w / 2);
  uint16_t* cr = cb + sourceH * (w / 2);
  const uint16_t* full = s.fullRow.data();
  for (size_t x = 0; x < w; ++x) luma[x] = full[3 * x];
  for (size_t x = 0; x < w / 2; ++x) {
    cb[x] = static_cast<uint16_t>((full[6 * x + 1] + full[6 * x + 4] + 1) >> 1);
    cr[x] = static_cast<uint16_t>((full[6 * x + 2] + full[6 * x + 5] + 1) >> 1);
  }
}

// The common case of an even whole-step width (1280, 2560): every luma column and every chroma
// column is one source pixel, so the row goes straight into the planes.
bool SplitWholeSteps(FrameScaler& s, const uint8_t* line, int y) {
  const size_t w = static_cast<size_t>(s.rect.w);
  if (w % sourceW != 0 || (w / sourceW) % 2 != 0) return false;
  const size_t factor = w / sourceW, half = factor / 2;
  uint16_t* luma = s.rowScratch.data() + y * w;
  uint16_t* cb = s.rowScratch.data() + sourceH * w + y * (w / 2);
  uint16_t* cr = cb + sourceH * (w / 2);
  if (factor == 2) {  // 1280 wide: the default size
    for (int x = 0; x < sourceW; ++x) {
      const uint16_t* c = s.colour[line[x]];
      const uint16_t y0 = c[0], u = c[1], v = c[2];
      luma[2 * x] = y0, luma[2 * x + 1] = y0, cb[x] = u, cr[x] = v;
    }
    return true;
  }
  for (int x = 0; x < sourceW; ++x) {
    const uint16_t* c = s.colour[line[x]];
    const uint16_t y0 = c[0], u = c[1], v = c[2];
    for (size_t k = 0; k < factor; ++k) *luma++ = y0;
    for (size_t k = 0; k < half; ++k) *cb++ = u, *cr++ = v;
  }
  return true;
}

// Output row of n values from its (usually one or two) source rows of scratch.
void ScaleRow(const uint16_t* scratch, size_t n, const FrameScaler::Tap* taps, int count, uint8_t* out) {
  if (count == 1) {
    const uint16_t* a = scratch + taps[0].source * n;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((a[i] + 128u) >> 8);
  } else if (count == 2) {
    const uint16_t *a = scratch + taps[0].source * n, *b = scratch + taps[1].source * n;
    const uint32_t wa = taps[0].weight, wb = taps[1].weight;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((wa * a[i] + wb * b[i] + (1u << 23)) >> 24);
  } else {
    for (size_t i = 0; i < n; ++i) {
      uint32_t acc = 1u << 23;
      for (int t = 0; t < count; ++t) acc += taps[t].weight * scratch[taps[t].source * n + i];
      out[i] = static_cast<uint8_t>(acc >> 24);
    }
  }
}

// A plane of planeW x planeH with the picture's rows at (x, y), rows by taps, black around.
void ScalePlane(const uint16_t* scratch, size_t n, const std::vector<FrameScaler::Tap>& taps,
                const std::vector<uint16_t>& first, uint8_t* plane, int planeW, int planeH, int x, int y,
                uint8_t black) {
  const int rows = static_cast<int>(first.size()) - 1;
  for (int j = 0; j < planeH; ++j) {
    uint8_t* line = plane + static_cast<size_t>(j) * planeW;
    if (j < y || j >= y + rows) {
      std::memset(line, black, static_cast<size_t>(planeW));
      continue;
    }
    std::memset(line, black, static_cast<size_t>(x));
    const size_t after = static_cast<size_t>(x) + n;
    std::memset(line + after, black, static_cast<size_t>(planeW) - after);
    const int k = j - y;
    ScaleRow(scratch, n, taps.data() + first[k], first[k + 1] - first[k], line + x);
  }
}
}  // namespace

void ScaleFrame(FrameScaler& s, const uint8_t* pixels, const uint8_t (*rgb)[3], uint8_t* out) {
  ConvertPalette(s, rgb);
  const PictureRect r = s.rect;
  const size_t w = static_cast<size_t>(r.w);
  if (const int n = PackedComponents(s.layout)) {
    for (int y = 0; y < sourceH; ++y) {
      uint16_t* row = s.rowScratch.data() + static_cast<size_t>(y) * w * static_cast<size_t>(n);
      if (n == 3) ScaleColumns<3>(s, pixels + y * sourceW, row);
      else ScaleColumns<4>(s, pixels + y * sourceW, row);
    }
    // Interleaved components scale as one plane n times as wide.
    ScalePlane(s.rowScratch.data(), w * static_cast<size_t>(n), s.rowTaps, s.rowFirst, out, s.width * n, s.height,
               r.x * n, r.y, 0);
    return;
  }
  for (int y = 0; y < sourceH; ++y) {
    if (!SplitWholeSteps(s, pixels + y * sourceW, y)) {
      ScaleColumns<3>(s, pixels + y * sourceW, s.fullRow.data());
      SplitYuvRow(s, y);
    }
  }
  const size_t lumaBytes = static_cast<size_t>(s.width) * s.height;
  const size_t chromaBytes = lumaBytes / 4;
  const uint16_t* chroma = s.rowScratch.data() + sourceH * w;
  ScalePlane(s.rowScratch.data(), w, s.rowTaps, s.rowFirst, out, s.width, s.height, r.x, r.y, 16);
  ScalePlane(chroma, w / 2, s.chromaTaps, s.chromaFirst, out + lumaBytes, s.width / 2, s.height / 2, r.x / 2,
             r.y / 2, 128);
  ScalePlane(chroma + sourceH * (w / 2), w / 2, s.chromaTaps, s.chromaFirst, out + lumaBytes + chromaBytes,
             s.width / 2, s.height / 2, r.x / 2, r.y / 2, 128);
}
