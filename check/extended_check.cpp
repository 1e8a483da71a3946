// Randomized comparison of the software extended type against the FPU's long double:
// pairs of operands from every class (zeros, denormals, powers of two, ties, near overflow,
// cancellation, infinities, NaNs) through + - * /, square root, comparisons and conversions
// (to double, float, every integer width and bool).
// Usage: extended_check [pairs] [threads]; exit status 1 on the first differences.
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/extended.h"

#if !TAVO_X87_LONG_DOUBLE
int main() {
  std::puts("extended_check: needs the x87 long double to compare against; skipped");
  return 0;
}
#else

namespace {

struct Rng {
  uint64_t s;
  uint64_t Next() {  // splitmix64
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

Extended Make(uint64_t m, uint32_t field, bool negative) {
  return ExtendedFromBits(m, static_cast<uint16_t>((negative ? 0x8000 : 0) | field));
}

// One operand of a class; canonical encodings only (the FPU rejects the others).
Extended Operand(Rng& g) {
  const bool neg = g.Next() & 1;
  const uint64_t top = extendedIntegerBit;
  switch (g.Below(12)) {
    case 0: return Make(0, 0, neg);
    case 1: return Make(g.Next() >> (1 + g.Below(63)), 0, neg);                         // denormal
    case 2: return Make(top, 1 + g.Below(0x7FFE), neg);                                 // power of two
    case 3: return Make(top | g.Next(), 1 + g.Below(0x7FFE), neg);                      // anywhere
    case 4: return Make(top | g.Next(), 0x7FFE - g.Below(70), neg);                     // near overflow
    case 5: return Make(top | g.Next(), 1 + g.Below(70), neg);                          // near underflow
    case 6: return Make(top, 0x7FFF, neg);                                              // infinity
    case 7: return Make(top | extendedQuietBit | (g.Next() >> (2 + g.Below(62))), 0x7FFF, neg);  // quiet NaN
    case 8: return Make(top | ((g.Next() >> 2) | 1), 0x7FFF, neg);                      // signalling NaN
    case 9: return Make(top | (g.Next() << g.Below(64)), 16383 + g.Below(80) - 40, neg);  // few low bits
    case 10: return Make(~uint64_t{0} << g.Below(8), 16383 + g.Below(200) - 100, neg);  // all ones
    default: return Make(top | g.Next(), 16383 + g.Below(128) - 64, neg);               // ordinary
  }
}

// A second operand: independent, or close to the first (cancellation, ties, equal).
Extended Partner(Rng& g, Extended a) {
  switch (g.Below(6)) {
    case 0: {  // near a: exponent within a few, significand sharing its high bits
      Extended b = a;
      const int field = (a.signExponent & 0x7FFF) + static_cast<int>(g.Below(5)) - 2;
      if (field <= 0 || field >= 0x7FFF) return Operand(g);
      b.signExponent = static_cast<uint16_t>((a.signExponent & 0x8000) ^ (g.Next() & 1 ? 0x8000 : 0) | field);
      b.significand ^= g.Next() >> (1 + g.Below(63));
      b.significand |= extendedIntegerBit;
      return b;
    }
    case 1: {  // exponent 64..66 below: the sum sits on a tie or next to one
      const int field = (a.signExponent & 0x7FFF) - 63 - static_cast<int>(g.Below(4));
      if (field <= 0 || (a.signExponent & 0x7FFF) == 0x7FFF) return Operand(g);
      return Make(extendedIntegerBit | (g.Below(2) ? 0 : g.Next() >> g.Below(64)), static_cast<uint32_t>(field),
                  g.Next() & 1);
    }
    case 2: return a;
    default: return Operand(g);
  }
}

bool Same(Extended s, long double n) {
  uint64_t m;
  uint16_t se;
  X87Bits(n, m, se);
  return m == s.significand && se == s.signExponent;
}

long double Native(Extended x) { return X87FromBits(x.significand, x.signExponent); }

std::mutex reportLock;
std::atomic<uint64_t> failures{0};

void Report(const char* what, Extended a, Extended b, Extended soft, long double native) {
  if (failures.fetch_add(1) >= 20) return;
  uint64_t m;
  uint16_t se;
  X87Bits(native, m, se);
  std::lock_guard<std::mutex> lock(reportLock);
  std::printf("%s: a %04x:%016" PRIx64 " b %04x:%016" PRIx64 " soft %04x:%016" PRIx64 " native %04x:%016" PRIx64 "\n",
              what, a.signExponent, a.significand, b.signExponent, b.significand, soft.signExponent,
              soft.significand, se, m);
}

// The FPU's operations, kept out of line so nothing is folded.
__attribute__((noinline)) long double NAdd(long double a, long double b) { return a + b; }
__attribute__((noinline)) long double NSub(long double a, long double b) { return a - b; }
__attribute__((noinline)) long double NMul(long double a, long double b) { return a * b; }
__attribute__((noinline)) long double NDiv(long double a, long double b) { return a / b; }
__attribute__((noinline)) long double NSqrt(long double a) { return std::sqrt(a); }
__attribute__((noinline)) int32_t NRound(long double a) {
  const long long r = std::llrint(a);
  return r < INT32_MIN || r > INT32_MAX ? INT32_MIN : static_cast<int32_t>(r);
}

template <class T>
__attribute__((noinline)) T NCast(long double a) {
  return static_cast<T>(a);
}

// Integers of every width the FPU stores, and bool; unsigned 64 bits only where defined.
void CheckConversions(Extended x, Extended other) {
  const long double n = Native(x);
  if (static_cast<int16_t>(x) != NCast<int16_t>(n) || static_cast<int32_t>(x) != NCast<int32_t>(n) ||
      static_cast<int64_t>(x) != NCast<int64_t>(n) || static_cast<uint16_t>(x) != NCast<uint16_t>(n) ||
      static_cast<uint32_t>(x) != NCast<uint32_t>(n) || static_cast<bool>(x) != NCast<bool>(n) ||
      (Extended::FitsUint64(x) && static_cast<uint64_t>(x) != NCast<uint64_t>(n)))
    Report("to integer", x, other, x, n);
}

void CheckPair(Rng& g) {
  const Extended a = Operand(g), b = Partner(g, a);
  const long double na = Native(a), nb = Native(b);
  if (!Same(a + b, NAdd(na, nb))) Report("add", a, b, a + b, NAdd(na, nb));
  if (!Same(a - b, NSub(na, nb))) Report("sub", a, b, a - b, NSub(na, nb));
  if (!Same(a * b, NMul(na, nb))) Report("mul", a, b, a * b, NMul(na, nb));
  if (!Same(a / b, NDiv(na, nb))) Report("div", a, b, a / b, NDiv(na, nb));
  if (!Same(ExtendedSquareRoot(a), NSqrt(na))) Report("sqrt", a, b, ExtendedSquareRoot(a), NSqrt(na));
  if ((a < b) != (na < nb) || (a == b) != (na == nb) || (a <= b) != (na <= nb) || (a > b) != (na > nb))
    Report("compare", a, b, a, na);
  const double sd = static_cast<double>(a), nd = static_cast<double>(na);
  if (std::memcmp(&sd, &nd, sizeof sd) != 0) Report("to double", a, b, a, na);
  const float sf = static_cast<float>(a), nf = static_cast<float>(na);
  if (std::memcmp(&sf, &nf, sizeof sf) != 0) Report("to float", a, b, a, na);
  if (RoundNearestInt32(a) != NRound(na)) Report("round", a, b, a, na);
  CheckConversions(a, b);
  CheckConversions(a * b, b);  // magnitudes across the integer ranges
  uint64_t bits = g.Next();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  if (!Same(Extended(d), static_cast<long double>(d))) Report("from double", a, b, Extended(d), d);
  const auto i = static_cast<int64_t>(g.Next()) >> g.Below(64);
  if (!Same(Extended(i), static_cast<long double>(i))) Report("from int64", a, b, Extended(i), static_cast<long double>(i));
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t pairs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000ull;
  unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      Rng g{0x5EED0000ull + t};
      for (uint64_t k = t; k < pairs && failures.load() < 20; k += threads) CheckPair(g);
    });
  }
  for (auto& w : workers) w.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("extended_check: %" PRIu64 " operand pairs on %u threads in %.1f s: %" PRIu64 " differences\n", pairs,
              threads, seconds, failures.load());
  return failures.load() == 0 ? 0 : 1;
}
#endif
