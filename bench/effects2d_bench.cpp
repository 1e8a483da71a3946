// Costs of the 2D effects: per-frame scroll strip work, the word step, the start-up glow
// images, a greeting stamp and the picture background.
#include <benchmark/benchmark.h>

#include "effects2d/effects2d.h"
#include "platform/machine.h"
#include "show/show.h"

namespace {

void ScrollStripFrame(benchmark::State& state) {
  scrollTimeIndex = scrollTimeCount;  // decay and overlay only
  for (auto _ : state) {
    workBufferB[640 * 10 + 300] = 50;
    ScrollTextFrame(sceneClock.load());
    benchmark::DoNotOptimize(frameBuffer[640 * 10 + 300]);
  }
}
BENCHMARK(ScrollStripFrame);

void ScrollWord(benchmark::State& state) {
  for (auto _ : state) {
    scrollWordCount = 10;  // the longest word
    ScrollTextAddWord(workBufferB);
  }
}
BENCHMARK(ScrollWord);

void GreetingImages(benchmark::State& state) {
  for (auto _ : state) BuildGreetingImages();
}
BENCHMARK(GreetingImages)->Unit(benchmark::kMillisecond);

void Stamp(benchmark::State& state) {
  BuildGreetingImages();
  for (auto _ : state) StampGreeting(9);
}
BENCHMARK(Stamp);

void PictureBackground(benchmark::State& state) {
  for (auto _ : state) BuildPictureBackground();
}
BENCHMARK(PictureBackground)->Unit(benchmark::kMillisecond);

}  // namespace
