// Costs of the first two scenes: the title's preparation and one title frame, the stone-circle
// set-up and one stone-circle drawing step in each of the stones' two modes.
#include <benchmark/benchmark.h>

#include "engine3d/engine3d.h"
#include "host/host.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"
#include "show/show.h"

namespace {
void FreshShow() {
  AttachHeadlessHost(0);
  PcReset();
  ResetShowState();
  randomizeFixed = true;
  randomizeSeed = 1;
  Randomize();
  BuildSinCosTables();
}

void TitlePreparation(benchmark::State& state) {
  FreshShow();
  for (auto _ : state) PrepareTitle();
}
BENCHMARK(TitlePreparation)->Unit(benchmark::kMillisecond);

void TitleFrame(benchmark::State& state) {
  FreshShow();
  PrepareTitle();
  sceneClock = 1000;  // text, fade and relief all at work
  for (auto _ : state) DrawTitleFrame();
}
BENCHMARK(TitleFrame)->Unit(benchmark::kMicrosecond);

void StoneCircleSetup(benchmark::State& state) {
  FreshShow();
  showPhase = 2;
  for (auto _ : state) SetupScene2();
}
BENCHMARK(StoneCircleSetup)->Unit(benchmark::kMillisecond);

// Drawing at a fixed clock inside the flight, stones additive (0) or solid with light rings (1).
void StoneCircleFrame(benchmark::State& state) {
  FreshShow();
  BuildFlareSprite();
  BuildParticleRings();
  showPhase = 2;
  SetupScene2();
  sceneClock = state.range(0) ? 600 : 2000;
  for (int i = 0; i < 8; ++i) {  // pass the cues before the measured clock
    DrawScene2Frame();
    AdvanceCamera(sceneClock.load());
  }
  for (auto _ : state) DrawScene2Frame();
}
BENCHMARK(StoneCircleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace
