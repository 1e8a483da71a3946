// Costs of the 2D work of the lettering flight, the picture flight and the melt per frame,
// with nothing rendered: dissolve, grid, noise, palette fades, picture reveal, one melt pass.
#include <benchmark/benchmark.h>

#include "engine3d/engine3d.h"
#include "platform/machine.h"
#include "scenes/scenes.h"
#include "show/show.h"

namespace {

void Scene3At(benchmark::State& state) {
  objectCount = 0;
  for (auto _ : state) {
    sceneClock = static_cast<int32_t>(state.range(0));
    DrawScene3Frame();
    benchmark::DoNotOptimize(workBufferB[128000]);
  }
}
BENCHMARK(Scene3At)->Arg(50)->Arg(500)->Arg(1520);  // dissolve, grid, noise with fade-out

void Scene4At(benchmark::State& state) {
  objectCount = 0;
  for (auto _ : state) {
    sceneClock = static_cast<int32_t>(state.range(0));
    DrawScene4Frame();
    benchmark::DoNotOptimize(frameBuffer[128000]);
  }
}
BENCHMARK(Scene4At)->Arg(50)->Arg(2200);  // fade-in, reveal with both late fades

void MeltPass(benchmark::State& state) {
  for (auto _ : state) {
    sceneClock = 200;
    workBufferA[640 * 200 + 300] = 23;
    DrawScene5Frame();
    benchmark::DoNotOptimize(workBufferA[640 * 200 + 300]);
  }
}
BENCHMARK(MeltPass);

}  // namespace
