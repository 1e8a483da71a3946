// Scene 6 frame cost: the plasma band alone, and whole frames over a canvas with greetings.
#include <benchmark/benchmark.h>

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
