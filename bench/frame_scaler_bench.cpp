// Capture frame conversion: one 640x400 screen to an output frame, for the common sizes.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/host.h"

namespace {
// Sets up one scaler for the requested size and layout, then times only ScaleFrame on a synthetic
// screen and palette. The set-up comes first because FrameBytes reads the output size from the
// scaler.
void ConvertFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const FrameLayout layouts[] = {FrameLayout::rgb24, FrameLayout::yuv420, FrameLayout::bgr0};
  const FrameLayout layout = layouts[state.range(2)];
  FrameScaler scaler;
  SetUpFrameScaler(scaler, w, h, PictureAspect::fourByThree, layout);
  std::vector<uint8_t> pixels(256000), out(FrameBytes(scaler));
  // Neighbouring pixels differ by 7 and rows are shifted against each other: pixel 0 is 0, pixel
  // 640 is 4481 mod 256 = 129.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 640);
  uint8_t rgb[256][3];
  for (int i = 0; i < 256; ++i) rgb[i][0] = static_cast<uint8_t>(i), rgb[i][1] = static_cast<uint8_t>(255 - i), rgb[i][2] = 40;
  for (auto _ : state) {
    ScaleFrame(scaler, pixels.data(), rgb, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
}  // namespace

// Third argument: 0 RGB, 1 Y'CbCr 4:2:0, 2 BGR0.
BENCHMARK(ConvertFrame)->Args({1280, 960, 1})->Args({1280, 960, 0})->Args({1280, 960, 2})->Args({1920, 1080, 1})->Args({640, 480, 1})
    ->Unit(benchmark::kMillisecond);
