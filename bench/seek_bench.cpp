// A jump back in a session that keeps states (restore the nearest, then virtual time to the
// target) against the same jump replayed from power-on, measured in one run; and what the
// kept states of a whole show and one state file weigh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "host/command/command_line.h"
#include "host/session/headless_host.h"
#include "host/session/show_link.h"
#include "host/session/state_file.h"
#include "platform/runtime.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int32_t jumpFrom = 9300;  // in the greetings

void Quiet(std::string_view) {}

// Plays the show on virtual time to jumpFrom, jumps to target and ends once it is reached.
struct Jump : VideoSink {
  int32_t target;
  Clock::time_point asked, reached;
  bool jumped = false, done = false;
  explicit Jump(int32_t t) : target(t) {}
  void AfterTick(Session& s) override {
    if (!jumped && ShowClockNow() >= jumpFrom) {
      jumped = true;
      asked = Clock::now();
      s.JumpTo(target);
    } else if (jumped && !done) {  // the first tick the sinks see again
      done = true;
      reached = Clock::now();
      s.RequestEnd();
    }
  }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

PortOptions SeedOne() {
  const char* argv[] = {"tavo", "--headless", "--seed", "1"};
  PortOptions options;
  std::string error;
  ParsePortOptions(4, argv, options, error);
  HandOptionsToShow(options);
  consoleSink = Quiet;
  return options;
}

void JumpBack(benchmark::State& state, bool keepStates) {
  for (auto _ : state) {
    PortOptions options = SeedOne();
    ShowPowerOn();
    VirtualTime time(options.fps);
    Jump jump(static_cast<int32_t>(state.range(0)));
    Session session(options, {time, {&jump}, nullptr, false, keepStates});
    session.Run();
    state.SetIterationTime(Seconds(jump.reached - jump.asked));
  }
}
void RestoreAndRun(benchmark::State& state) { JumpBack(state, true); }
void ReplayFromPowerOn(benchmark::State& state) { JumpBack(state, false); }
// Back to the melt, the picture flight, the lettering, the stone circle's start, and to
// moments between kept states (up to 5 s of show after the nearest).
void Targets(benchmark::internal::Benchmark* b) {
  for (int target : {8800, 6275, 4725, 1250, 8700, 7420, 5200, 3240})
    b->Arg(target)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(RestoreAndRun)->Apply(Targets);
BENCHMARK(ReplayFromPowerOn)->Apply(Targets);

// The kept states of a whole show, and state files taken in every scene (written beside the
// benchmark, weighed and removed).
void KeptStatesOfAWholeShow(benchmark::State& state) {
  size_t kept = 0, bytes = 0, largestFile = 0, raw = 0;
  const std::filesystem::path dir = std::filesystem::absolute("seek-bench-states");
  std::filesystem::create_directories(dir);
  const int32_t ticks[] = {100, 600, 1300, 3000, 4800, 5500, 6300, 7500, 8850, 9200, 10000, 10700};
  for (auto _ : state) {
    PortOptions options = SeedOne();
    for (int32_t t : ticks) options.saveStates.push_back({t, (dir / std::to_string(t)).string(), false});
    ShowPowerOn();
    VirtualTime time(options.fps);
    Session session(options, {time, {}, nullptr, false, true});
    session.Run();
    kept = session.KeptStates(), bytes = session.KeptBytes();
  }
  for (int32_t t : ticks) largestFile = std::max(largestFile, std::filesystem::file_size(dir / std::to_string(t)));
  std::filesystem::remove_all(dir);
  std::vector<uint8_t> s;
  ShowSaveState(s);
  raw = s.size();
  state.counters["kept_states"] = static_cast<double>(kept);
  state.counters["kept_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["state_raw_MiB"] = static_cast<double>(raw) / (1 << 20);
  state.counters["largest_file_KiB"] = static_cast<double>(largestFile) / 1024;
}
BENCHMARK(KeptStatesOfAWholeShow)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
