// Whole shows (seeds 1 and 7) in a -DTAVO_CHECKED_REAL=ON build: every Real operation the show
// makes is replayed through the software type as it happens (zero differences wanted), and
// every Sine and Cosine argument is checked against __float128 rounded to 64 bits.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/runtime.h"
#include "show/show.h"

#if !TAVO_CHECKED_REAL || !defined(__SIZEOF_FLOAT128__) || !__has_include(<quadmath.h>)
// Runs the headless show once per seed while checkedRealLog gathers the replayed operations and
// the trigonometric arguments, then recomputes sine and cosine of each logged angle and compares
// them bit by bit with libquadmath. One failing seed makes the exit status 1. Without the checked
// build or __float128, a stub prints a notice and returns 0, which a caller reading only the
// status takes for a pass.
int main() {
  std::puts("show_replay_check: configure with -DTAVO_CHECKED_REAL=ON (x86-64) to run; skipped");
  return 0;
}
#else
#include <quadmath.h>

namespace {
void Quiet(std::string_view) {}

bool RunSeed(const char* seed) {
  // Cleared for each run, so that seed 7 does not inherit the counts and angles of seed 1.
  checkedRealLog = {};
  PortOptions options;
  std::string error;
  const char* argv[] = {"tavo", "--headless", "--seed", seed};
  if (!ParsePortOptions(4, argv, options, error)) return false;
  SetArguments(1, argv);
  randomizeFixed = options.seedGiven;
  randomizeSeed = options.seed;
  AttachHeadlessHost(options.fps);
  PcReset();
  ResetShowState();
  consoleSink = Quiet;
  const int status = RunHeadless(options);
  const uint64_t operations = checkedRealLog.operations, differences = checkedRealLog.differences;
  uint64_t trigDifferences = 0;
  for (const Extended x : checkedRealLog.angles) {
    // Exact: 113 significand bits hold all 64, so only libquadmath and the cast back to long
    // double round the reference.
    const __float128 q = static_cast<__float128>(X87FromBits(x.significand, x.signExponent));
    const Extended s = CheckedBits(static_cast<long double>(sinq(q))), c = CheckedBits(static_cast<long double>(cosq(q)));
    const Extended gs = ExtendedSine(x), gc = ExtendedCosine(x);
    if (s.significand != gs.significand || s.signExponent != gs.signExponent) ++trigDifferences;
    if (c.significand != gc.significand || c.signExponent != gc.signExponent) ++trigDifferences;
  }
  std::printf("show_replay_check: seed %s (status %d): %" PRIu64 " Real operations replayed, %" PRIu64
              " differences; %zu angles, %" PRIu64 " sine/cosine differences from __float128\n",
              seed, status, operations, differences, checkedRealLog.angles.size(), trigDifferences);
  // A run that logged no operations fails too, since its zero differences would prove nothing.
  return status == 0 && operations > 0 && differences == 0 && trigDifferences == 0;
}
}  // namespace

int main() {
  bool ok = true;
  // RunSeed stands left of && so that seed 7 still runs after seed 1 has failed.
  for (const char* seed : {"1", "7"}) ok = RunSeed(seed) && ok;
  return ok ? 0 : 1;
}
#endif
