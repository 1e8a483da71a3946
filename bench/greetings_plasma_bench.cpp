// Scene 6 frame cost: the plasma band alone, the refraction alone, and whole frames over a canvas with greetings.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "effects2d/effects2d.h"
#include "host/host.h"
#include "platform/machine.h"
#include "scenes/scenes.h"
#include "show/show.h"

namespace {
void StartScene6() {
  AttachHeadlessHost(50);
  PcReset();
  ResetShowState();
  BuildSinCosTables();
  BuildGreetingImages();
  SetupScene6();
}

void PlasmaBand(benchmark::State& state) {
  StartScene6();
  for (auto _ : state) {
    DrawPlasmaBand();
    AdvancePlasmaPhases();
    benchmark::DoNotOptimize(frameBuffer[200 * 640]);
  }
}
BENCHMARK(PlasmaBand);

// The refraction pass alone over the canvas as it stands at clock 700 (greetings on it),
// restored between passes outside the timing.
void Refraction(benchmark::State& state) {
  StartScene6();
  for (int32_t clock = 0; clock <= 700; ++clock) {
    sceneClock = clock;
    DrawScene6Frame();
  }
  std::vector<uint8_t> canvas(workBufferA, workBufferA + 256000);
  std::vector<uint8_t> frame(frameBuffer, frameBuffer + 256000);
  for (auto _ : state) {
    RefractThroughCanvas();
    benchmark::DoNotOptimize(frameBuffer[200 * 640]);
    state.PauseTiming();
    std::memcpy(workBufferA, canvas.data(), canvas.size());
    std::memcpy(frameBuffer, frame.data(), frame.size());
    state.ResumeTiming();
  }
}
BENCHMARK(Refraction);

// Frames over clocks 0..1662 in turn, one a tick, greetings and fade included.
void WholeFrame(benchmark::State& state) {
  StartScene6();
  int32_t clock = 0;
  for (auto _ : state) {
    if (clock == 1663) {
      state.PauseTiming();
      StartScene6();
      greetingsShown = 0;
      greetingNext = 0;
      clock = 0;
      state.ResumeTiming();
    }
    sceneClock = clock++;
    DrawScene6Frame();
    benchmark::DoNotOptimize(frameBuffer[200 * 640]);
  }
}
BENCHMARK(WholeFrame);
}  // namespace
