// The benchmark's figures: CPU time between keyboard polls, charged to the running scene,
// against the cost of copying a frame twice measured in the same run.
#include "host/session/benchmark.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "host/session/show_link.h"
#include "pc/screen.h"

namespace {
double CpuSeconds() {
  timespec t{};
  // Where there is no CPU clock (WebAssembly under Node) the elapsed time stands in for it.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
// The floor of a pass that draws and presents a frame: one 256 000-byte frame copied
// twice. The median of several timed batches, in milliseconds per frame.
double FrameCopyFloorMs() {
  constexpr size_t frameBytes = screenBytes;
  constexpr int batches = 9, copiesPerBatch = 200;
  std::vector<unsigned char> a(frameBytes, 1), b(frameBytes), c(frameBytes);
  volatile unsigned char sink = 0;
  double times[batches];
  for (double& t : times) {
    const double start = CpuSeconds();
    for (int i = 0; i < copiesPerBatch; ++i) {
      a[static_cast<size_t>(i) % frameBytes] = static_cast<unsigned char>(i);
      std::memcpy(b.data(), a.data(), frameBytes);
      std::memcpy(c.data(), b.data(), frameBytes);
      sink = c[static_cast<size_t>(i) % frameBytes];
    }
    t = (CpuSeconds() - start) * 1000 / copiesPerBatch;
  }
  (void)sink;
  for (int i = 1; i < batches; ++i)  // insertion sort: nine values
    for (int j = i; j > 0 && times[j] < times[j - 1]; --j) std::swap(times[j], times[j - 1]);
  return times[batches / 2];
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
  const double floorMs = FrameCopyFloorMs();
  int frames = 0;
  double cpu = 0;
  std::fprintf(stderr, "benchmark: scene          frames   ms/frame   x floor\n");
  for (int i = 1; i <= ShowSceneCount(); ++i) {
    const SceneStats& s = stats_[static_cast<size_t>(i)];
    frames += s.frames, cpu += s.cpuSeconds;
    const double ms = s.frames ? s.cpuSeconds * 1000 / s.frames : 0.0;
    std::fprintf(stderr, "benchmark: %d %-14s %6d %10.3f %9.1f\n", i, ShowSceneName(i), s.frames, ms,
                 ms / floorMs);
  }
  const double ms = frames ? cpu * 1000 / frames : 0.0;
  std::fprintf(stderr, "benchmark: total            %6d %10.3f %9.1f   (%.2f s CPU)\n", frames, ms,
               ms / floorMs, cpu);
  std::fprintf(stderr, "benchmark: floor (one 256000-byte frame copied twice) %.4f ms\n", floorMs);
}
