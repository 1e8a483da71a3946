// The --benchmark report: per scene, the frame-loop passes and the CPU time each took, on
// standard error. Fed from the keyboard poll, which ends every pass.
#include <cstdio>
#include <ctime>

#include "host/host.h"
#include "show/show.h"

namespace {
struct SceneStats {
  int frames;
  double cpuSeconds;
};
SceneStats stats[sceneCount + 1];
double lastCpu = 0;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

void BenchmarkStart() {
  for (SceneStats& s : stats) s = {};
  lastCpu = CpuSeconds();
}

void BenchmarkPoll() {
  // The time since the previous poll is this pass's (with a scene's set-up in its first pass).
  const double now = CpuSeconds();
  SceneStats& s = stats[showPhase <= sceneCount ? showPhase : 0];
  ++s.frames;
  s.cpuSeconds += now - lastCpu;
  lastCpu = now;
}

void BenchmarkReport() {
  int frames = 0;
  double cpu = 0;
  std::fprintf(stderr, "benchmark: scene          frames   ms/frame\n");
  for (int i = 1; i <= sceneCount; ++i) {
    const SceneStats& s = stats[i];
    frames += s.frames, cpu += s.cpuSeconds;
    std::fprintf(stderr, "benchmark: %d %-14s %6d %10.3f\n", i, sceneNames[i], s.frames,
                 s.frames ? s.cpuSeconds * 1000 / s.frames : 0.0);
  }
  std::fprintf(stderr, "benchmark: total            %6d %10.3f   (%.2f s CPU)\n", frames,
               frames ? cpu * 1000 / frames : 0.0, cpu);
}
