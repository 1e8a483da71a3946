// Presentation cost: one ShowFrame through the four window positions, and a palette upload.
#include <benchmark/benchmark.h>

#include "host/host.h"
#include "platform/machine.h"

static void BM_ShowFrame(benchmark::State& state) {
  AttachHeadlessHost(0);  // no frame pacing: measure the copy alone
  PcReset();
  SetGraphicsMode();
  for (auto _ : state) {
    ShowFrame();
    benchmark::DoNotOptimize(videoMemory[255999]);
  }
  state.SetBytesProcessed(state.iterations() * screenBytes);
}
BENCHMARK(BM_ShowFrame);

static void BM_UploadPalette(benchmark::State& state) {
  AttachHeadlessHost(0);
  PcReset();
  for (auto _ : state)
    for (int i = 0; i < 256; ++i) SetDacEntry(i, palette[i][0], palette[i][1], palette[i][2]);
}
BENCHMARK(BM_UploadPalette);
