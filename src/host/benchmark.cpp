// The benchmark's figures: CPU time between keyboard polls, charged to the running scene.
#include "host/benchmark.h"

#include <cstdio>
#include <ctime>

#include "host/show_link.h"

namespace {
double CpuSeconds() {
  timespec t{};
  // Where there is no CPU clock (WebAssembly under Node) the elapsed time stands in for it.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

void Benchmark::Start() {
  stats_.assign(static_cast<size_t>(ShowSceneCount()) + 1, SceneStats{});
  lastCpu_ = CpuSeconds();
}

void Benchmark::Poll() {
  // The time since the previous poll is this pass's (with a scene's set-up in its first pass).
  const double now = CpuSeconds();
  const int scene = ShowSceneNow();
  SceneStats& s = stats_[scene <= ShowSceneCount() ? static_cast<size_t>(scene) : 0];
  ++s.frames;
  s.cpuSeconds += now - lastCpu_;
  lastCpu_ = now;
}

void Benchmark::Report() const {
  int frames = 0;
  double cpu = 0;
  std::fprintf(stderr, "benchmark: scene          frames   ms/frame\n");
  for (int i = 1; i <= ShowSceneCount(); ++i) {
    const SceneStats& s = stats_[static_cast<size_t>(i)];
    frames += s.frames, cpu += s.cpuSeconds;
    std::fprintf(stderr, "benchmark: %d %-14s %6d %10.3f\n", i, ShowSceneName(i), s.frames,
                 s.frames ? s.cpuSeconds * 1000 / s.frames : 0.0);
  }
  std::fprintf(stderr, "benchmark: total            %6d %10.3f   (%.2f s CPU)\n", frames,
               frames ? cpu * 1000 / frames : 0.0, cpu);
}
