// The show's extended arithmetic: a whole headless show (the soft build's cost against the
// native one is the ratio of two runs of this), the Real operations one by one, sine and cosine
// (ordinary arguments and ones next to a midpoint), and the rounding to an integer in its bit
// form against the FPU's mode-saving form.
#include <benchmark/benchmark.h>

#include <cfenv>
#include <cmath>
#include <string>

#include "host/host.h"
#include "platform/runtime.h"
#include "show/show.h"

namespace {
void Quiet(std::string_view) {}
}  // namespace

static void BM_WholeShowHeadless(benchmark::State& state) {
  const char* argv[] = {"tavo", "--headless", "--seed", "1"};
  for (auto _ : state) {
    PortOptions options;
    std::string error;
    ParsePortOptions(4, argv, options, error);
    SetArguments(1, argv);
    randomizeFixed = true;
    randomizeSeed = 1;
    AttachHeadlessHost(options.fps);
    PcReset();
    ResetShowState();
    consoleSink = Quiet;
    benchmark::DoNotOptimize(RunHeadless(options));
  }
}
BENCHMARK(BM_WholeShowHeadless)->Unit(benchmark::kSecond)->Iterations(1);

// A mix like the show's: products and sums of converted doubles, a division, a root.
static void BM_RealMix(benchmark::State& state) {
  double a = 1.25, b = -0.3, c = 7.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    const Real x = static_cast<Real>(a) * b + static_cast<Real>(c) * a;
    const Real y = SquareRoot(x * x + 1) / (x - c);
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(BM_RealMix);

static void BM_SineCosine(benchmark::State& state) {
  Real angle = 0.3_real;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sine(angle));
    benchmark::DoNotOptimize(Cosine(angle));
    angle += 0.001_real;
  }
}
BENCHMARK(BM_SineCosine);

// Arguments whose results lie next to a midpoint: the rounding test fails and a precise pass
// decides (the cost of the rare case; the show meets none).
static void BM_SineCosineNextToAMidpoint(benchmark::State& state) {
  const Real hard[] = {FromExtended(ExtendedFromBits(0x8E9A91FE72AD697Full, 0x3FE3)),
                       FromExtended(ExtendedFromBits(0x9383410C8174D112ull, 0x3FE2))};
  size_t k = 0;
  for (auto _ : state) {
    const Real x = hard[k++ & 1];
    benchmark::DoNotOptimize(Sine(x));
    benchmark::DoNotOptimize(Cosine(x));
  }
}
BENCHMARK(BM_SineCosineNextToAMidpoint);

static void BM_RoundNearestFromBits(benchmark::State& state) {
  Real x = 0.5_real;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundNearest(x));
    x += 1.25_real;
  }
}
BENCHMARK(BM_RoundNearestFromBits);

#if TAVO_NATIVE_REAL
// The former form: read the mode, round with the FPU, fit 32 bits.
static void BM_RoundNearestThroughTheFpuMode(benchmark::State& state) {
  long double x = 0.5L;
  for (auto _ : state) {
    const int saved = std::fegetround();
    long long r;
    if (saved == FE_TONEAREST) {
      r = std::llrint(x);
    } else {
      std::fesetround(FE_TONEAREST);
      r = std::llrint(x);
      std::fesetround(saved);
    }
    benchmark::DoNotOptimize(r < INT32_MIN || r > INT32_MAX ? INT32_MIN : static_cast<int32_t>(r));
    x += 1.25L;
  }
}
BENCHMARK(BM_RoundNearestThroughTheFpuMode);
#endif
