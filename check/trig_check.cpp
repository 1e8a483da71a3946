// Sine and cosine against MPFR rounded once to 64 bits: the known hard arguments, families
// built to land next to a rounding midpoint (small arguments, where x^3/6 or x^2/2 falls near
// half an ulp, reached by Newton steps on the significand), the nearest values to multiples of
// pi/2, then random arguments of the show's magnitudes (2^-40 .. 2^12) and, sparser, up to 2^62.
// Each precise pass alone too, on the families, one in 16 near pi/2 and one in 64 random.
// Usage: trig_check [random count] [threads]; exit status 1 on any difference.
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/extended.h"

#if !TAVO_HAS_MPFR
int main() {
  std::puts("trig_check: built without MPFR (libmpfr-dev); skipped");
  return 0;
}
#else
#include "mpfr_reference.h"

namespace {
std::atomic<uint64_t> differences{0};
std::mutex printLock;

void Report(const char* what, Extended x, Extended got, Extended want) {
  if (differences.fetch_add(1) < 20) {
    std::lock_guard<std::mutex> lock(printLock);
    std::printf("%s(%04X:%016" PRIX64 "): %04X:%016" PRIX64 ", MPFR %04X:%016" PRIX64 "\n", what, x.signExponent,
                x.significand, got.signExponent, got.significand, want.signExponent, want.significand);
  }
}

bool Same(Extended a, Extended b) { return a.significand == b.significand && a.signExponent == b.signExponent; }

// Both functions; with passes, also each precise pass alone, which must decide and agree.
void Check(Extended x, bool passes = false) {
  for (const bool cosine : {false, true}) {
    const Extended got = cosine ? ExtendedCosine(x) : ExtendedSine(x), want = MpfrTrig(x, cosine);
    if (!Same(got, want)) Report(cosine ? "cos" : "sin", x, got, want);
    for (const int words : {5, 9, 17}) {
      Extended pass{};
      if (passes && (!ExtendedTrigPass(x, cosine, words, pass) || !Same(pass, want))) {
        Report(cosine ? "cos pass" : "sin pass", x, pass, want);
      }
    }
  }
}

uint64_t Mix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Where sin or cos of m * 2^(e - 63) lies within its binade's ulps, less the nearest k + 1/2:
// in [-1/2, 1/2), 320 bits.
void Offset(mpfr_t d, uint64_t m, int e, bool cosine) {
  mpfr_t x, f;
  mpfr_inits2(320, x, f, static_cast<mpfr_ptr>(nullptr));
  MpfrFromExtended(x, ExtendedFromBits(m, static_cast<uint16_t>(16383 + e)));
  cosine ? mpfr_cos(f, x, MPFR_RNDN) : mpfr_sin(f, x, MPFR_RNDN);
  mpfr_abs(f, f, MPFR_RNDN);
  mpfr_mul_2si(f, f, 64 - mpfr_get_exp(f), MPFR_RNDN);  // in ulps
  mpfr_sub_d(f, f, 0.5, MPFR_RNDN);
  mpfr_frac(d, f, MPFR_RNDN);
  if (mpfr_cmp_d(d, 0.5) >= 0) mpfr_sub_ui(d, d, 1, MPFR_RNDN);
  if (mpfr_cmp_d(d, -0.5) < 0) mpfr_add_ui(d, d, 1, MPFR_RNDN);
  mpfr_clears(x, f, static_cast<mpfr_ptr>(nullptr));
}

// Newton steps on the significand toward an exact midpoint; false if they leave the binade.
// Near, the value lies within 2^-54 ulp of the midpoint (beyond what 128 bits settle).
bool TowardMidpoint(uint64_t& m, int e, bool cosine, bool& near) {
  mpfr_t d, next, step;
  mpfr_inits2(320, d, next, step, static_cast<mpfr_ptr>(nullptr));
  bool ok = true;
  for (int k = 0; k < 3 && ok; ++k) {
    Offset(d, m, e, cosine);
    Offset(next, m + 1, e, cosine);
    mpfr_sub(step, next, d, MPFR_RNDN);  // the offset's change per step of m, modulo 1
    if (mpfr_cmp_d(step, 0.5) >= 0) mpfr_sub_ui(step, step, 1, MPFR_RNDN);
    if (mpfr_cmp_d(step, -0.5) < 0) mpfr_add_ui(step, step, 1, MPFR_RNDN);
    if (mpfr_zero_p(step)) break;
    mpfr_div(step, d, step, MPFR_RNDN);
    mpfr_round(step, step);
    if (mpfr_cmpabs_ui(step, uint64_t{1} << 62) > 0) ok = false;
    const int64_t delta = ok ? -mpfr_get_si(step, MPFR_RNDN) : 0;
    const uint64_t moved = m + static_cast<uint64_t>(delta);
    ok = ok && (moved >> 63) != 0 && ((delta > 0) == (moved > m) || delta == 0);
    if (ok) m = moved;
  }
  Offset(d, m, e, cosine);
  mpfr_set_ui_2exp(step, 1, -54, MPFR_RNDN);
  near = mpfr_cmpabs(d, step) < 0;
  mpfr_clears(d, next, step, static_cast<mpfr_ptr>(nullptr));
  return ok;
}

template <class Work>
void InParallel(unsigned threads, Work work) {
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&work, t] {
      work(t);
      mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);  // MPFR's constants, kept per thread
    });
  }
  for (auto& w : workers) w.join();
}
}  // namespace

int main(int argc, char** argv) {
  const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000ull;
  unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  const auto start = std::chrono::steady_clock::now();

  Check(ExtendedFromBits(0x8E9A91FE72AD697Full, 0x3FE3), true);  // sine next to a midpoint
  Check(ExtendedFromBits(0x9383410C8174D112ull, 0x3FE2), true);  // cosine next to a midpoint

  // Midpoint families: 2^-32 .. 2^-1, both functions, 96 starts an exponent, each with its neighbours.
  constexpr int starts = 96;
  std::atomic<uint64_t> familyArguments{0}, nearMidpoint{0};
  InParallel(threads, [&](unsigned t) {
    for (int job = static_cast<int>(t); job < 32 * 2 * starts; job += static_cast<int>(threads)) {
      uint64_t s = 0x51DEull + static_cast<uint64_t>(job);  // the same starts on any number of threads
      const int e = -32 + job / (2 * starts);
      const bool cosine = (job / starts) % 2 != 0;
      uint64_t m = Mix(s) | extendedIntegerBit;
      bool near = false;
      if (!TowardMidpoint(m, e, cosine, near)) continue;
      nearMidpoint += near;
      for (const uint64_t k : {m - 1, m, m + 1}) {
        if ((k >> 63) == 0) continue;
        Check(ExtendedFromBits(k, static_cast<uint16_t>(16383 + e)), true);
        Check(ExtendedFromBits(k, static_cast<uint16_t>(0x8000 | (16383 + e))), true);
        familyArguments += 2;
      }
    }
  });

  // The nearest values to k pi/2, k = 1 .. 2^16, and their neighbours: the reduction's hard cases.
  InParallel(threads, [&](unsigned t) {
    mpfr_t v;
    mpfr_init2(v, 64);
    for (unsigned k = 1 + t; k <= 65536; k += threads) {
      mpfr_const_pi(v, MPFR_RNDN);  // pi to 64 bits times k: rounded once more, still within an ulp
      mpfr_mul_ui(v, v, k, MPFR_RNDN);
      mpfr_div_2ui(v, v, 1, MPFR_RNDN);
      const Extended x = ExtendedFromMpfr(v);
      for (const uint64_t m : {x.significand - 1, x.significand, x.significand + 1}) {
        if ((m >> 63) != 0) Check(ExtendedFromBits(m, x.signExponent), k % 16 == 1);
      }
    }
    mpfr_clear(v);
  });

  InParallel(threads, [&](unsigned t) {
    uint64_t s = 0x7216ull + t;
    for (uint64_t k = t; k < count; k += threads) {
      const uint64_t r = Mix(s);
      const bool wide = k % 16 == 15;  // one in 16 from the whole range the FPU accepts
      const int span = wide ? 103 : 53;
      const int exponent = static_cast<int>(Mix(s) % span) - 40;  // 2^-40 .. 2^12 (or 2^62)
      const Extended x = ExtendedFromBits(r | extendedIntegerBit, static_cast<uint16_t>((r & 1 ? 0x8000 : 0) | (16383 + exponent)));
      Check(x, k % 64 == 0 && exponent >= -32);
    }
  });

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("trig_check: 2 hard arguments, %" PRIu64 " from midpoint families (%" PRIu64
              " starts within 2^-54 ulp of one), 196608 near multiples of pi/2, %" PRIu64
              " random; sine and cosine of each on %u threads in %.1f s: %" PRIu64 " differences\n",
              familyArguments.load(), nearMidpoint.load(), count, threads, seconds, differences.load());
  mpfr_free_cache();
  return differences.load() == 0 && nearMidpoint.load() > 0 ? 0 : 1;
}
#endif
