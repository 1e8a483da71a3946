// Sine and cosine against __float128 (libquadmath) rounded to 64 bits: random arguments of
// the magnitudes the show uses (2^-40 .. 2^12, both signs), then a sparser sweep up to 2^62.
// Usage: trig_check [count] [threads]; exit status 1 on any difference.
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/extended.h"

#if !TAVO_X87_LONG_DOUBLE || !defined(__SIZEOF_FLOAT128__) || !__has_include(<quadmath.h>)
// Worker threads draw pseudo-random Extended arguments, and Check compares the sine and cosine of
// each, bit for bit, with libquadmath's results rounded to 64 bits. The workers share the atomic
// difference count and the lock around printing; main joins them before it turns the count into
// the exit status. Without __float128 or the x87 format, a stub reports the skip and returns 0.
int main() {
  std::puts("trig_check: needs __float128 and the x87 long double; skipped");
  return 0;
}
#else
#include <quadmath.h>

namespace {
std::atomic<uint64_t> differences{0};
std::mutex printLock;

Extended Rounded(__float128 v) {  // one rounding from 113 to 64 bits
  const long double n = static_cast<long double>(v);
  Extended e;
  X87Bits(n, e.significand, e.signExponent);
  return e;
}

void Check(Extended x) {
  const __float128 q = static_cast<__float128>(X87FromBits(x.significand, x.signExponent));
  const Extended s = ExtendedSine(x), c = ExtendedCosine(x);
  const Extended rs = Rounded(sinq(q)), rc = Rounded(cosq(q));
  for (int k = 0; k < 2; ++k) {
    const Extended& got = k == 0 ? s : c;
    const Extended& want = k == 0 ? rs : rc;
    if (got.significand == want.significand && got.signExponent == want.signExponent) continue;
    // fetch_add returns the count before this difference, so the first 20 are printed and later
    // ones are only counted.
    if (differences.fetch_add(1) < 20) {
      std::lock_guard<std::mutex> lock(printLock);
      std::printf("%s(%04x:%016" PRIx64 "): %04x:%016" PRIx64 ", reference %04x:%016" PRIx64 "\n", k ? "cos" : "sin",
                  x.signExponent, x.significand, got.signExponent, got.significand, want.signExponent,
                  want.significand);
    }
  }
}

// One SplitMix64 step: it advances s and returns a scrambled copy, so equal seeds repeat the same
// sequence.
uint64_t Mix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

int main(int argc, char** argv) {
  const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000ull;
  unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when it cannot tell; with no worker, nothing would be
  // compared.
  if (threads == 0) threads = 1;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      // A separate sequence for each worker, so the arguments drawn depend on the thread count as
      // well as on count.
      uint64_t s = 0x7216ull + t;
      // The workers interleave: with 4 threads, worker 1 takes k = 1, 5, 9 and so on.
      for (uint64_t k = t; k < count; k += threads) {
        const uint64_t r = Mix(s);
        const bool wide = k % 16 == 15;  // one in 16 from the whole range the FPU accepts
        const int span = wide ? 103 : 53;
        const int exponent = static_cast<int>(Mix(s) % span) - 40;  // 2^-40 .. 2^12 (or 2^62)
        // The integer bit keeps the number normalised. Bit 0 of r sets the sign and also stays in
        // the significand: an odd r with exponent 0 gives signExponent 0xBFFF.
        Check(ExtendedFromBits(r | extendedIntegerBit,
                               static_cast<uint16_t>((r & 1 ? 0x8000 : 0) | (16383 + exponent))));
      }
    });
  }
  for (auto& w : workers) w.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("trig_check: %" PRIu64 " arguments (sine and cosine) on %u threads in %.1f s: %" PRIu64
              " differences\n", count, threads, seconds, differences.load());
  return differences.load() == 0 ? 0 : 1;
}
#endif
