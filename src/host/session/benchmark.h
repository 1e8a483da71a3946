// The --benchmark report: per scene, the frame-loop passes and the CPU time each took, on
// standard error. Fed from the keyboard poll, which ends every pass.
#pragma once

#include <vector>

class Benchmark {
 public:
  void Start();
  void Poll();
  void Report() const;

 private:
  struct SceneStats {
    int frames = 0;
    double cpuSeconds = 0;
  };
  std::vector<SceneStats> stats_;  // by scene; 0 is start-up
  double lastCpu_ = 0;             // process CPU seconds at the previous poll
};
