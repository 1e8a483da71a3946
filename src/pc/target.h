// The one place that knows the compiler and the CPU: whether Real is the native x87 type,
// the 128-bit integer of time products and wide arithmetic, and the identification
// instruction. Everything else asks here and stays portable.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    LDBL_MANT_DIG == 64
#define TAVO_X87_LONG_DOUBLE 1  // long double is the 80-bit x87 format
#include <cpuid.h>
#else
#define TAVO_X87_LONG_DOUBLE 0
#endif

// Integer division by zero traps (and so ends the show with run-time error 200) only on x86;
// elsewhere the division gives a value and the show goes on.
#if defined(__x86_64__) || defined(__i386__)
#define TAVO_DIVIDE_TRAPS 1
#else
#define TAVO_DIVIDE_TRAPS 0
#endif

// Real is the native long double unless the build asks for the software type or has no x87.
#if TAVO_X87_LONG_DOUBLE && !defined(TAVO_SOFT_EXTENDED)
#define TAVO_NATIVE_REAL 1
#else
#define TAVO_NATIVE_REAL 0
#endif

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 PcWide;  // products of times and rates, wide significands
#else
#error "tavo needs a 128-bit unsigned integer (GCC or Clang)"
#endif

// a * b in full. WebAssembly has no wide multiply and would call a library routine through
// memory; its four 32-bit products stay in registers.
inline PcWide TargetMultiply64(uint64_t a, uint64_t b) {
#if defined(__wasm__)
  const uint64_t al = static_cast<uint32_t>(a), ah = a >> 32, bl = static_cast<uint32_t>(b), bh = b >> 32;
  const uint64_t ll = al * bl, lh = al * bh, hl = ah * bl;
  const uint64_t mid = (ll >> 32) + static_cast<uint32_t>(lh) + static_cast<uint32_t>(hl);
  const uint64_t high = ah * bh + (lh >> 32) + (hl >> 32) + (mid >> 32);
  return (static_cast<PcWide>(high) << 64) | ((mid << 32) | static_cast<uint32_t>(ll));
#else
  return static_cast<PcWide>(a) * b;
#endif
}

// (high:low) / d as TargetDivide128 takes it, in two 64-by-32-bit steps on the normalized
// divisor (long division with 32-bit digits): where no 128-by-64 instruction exists, this
// beats the library's general 128-bit division several times over.
inline uint64_t TargetDivide128Digits(uint64_t high, uint64_t low, uint64_t d, uint64_t& remainder) {
  const int s = std::countl_zero(d);
  d <<= s;
  const uint64_t top = s == 0 ? high : (high << s) | (low >> (64 - s)), rest = low << s;
  const uint64_t dHigh = d >> 32, dLow = static_cast<uint32_t>(d);
  auto digit = [&](uint64_t part, uint64_t next) {  // part:next / d, part < d, one 32-bit digit
    uint64_t q = part / dHigh, r = part - q * dHigh;
    while ((q >> 32) != 0 || q * dLow > ((r << 32) | next)) {  // at most two too high
      --q;
      r += dHigh;
      if ((r >> 32) != 0) break;
    }
    return q;
  };
  const uint64_t q1 = digit(top, rest >> 32);
  const uint64_t middle = (top << 32) + (rest >> 32) - q1 * d;  // below d: exact modulo 2^64
  const uint64_t q0 = digit(middle, static_cast<uint32_t>(rest));
  remainder = ((middle << 32) + static_cast<uint32_t>(rest) - q0 * d) >> s;
  return (q1 << 32) | q0;
}

// (high:low) / d with its remainder, for high < d (the quotient fits 64 bits): one divide
// instruction on x86-64 instead of the library's general 128-bit division.
inline uint64_t TargetDivide128(uint64_t high, uint64_t low, uint64_t d, uint64_t& remainder) {
#if defined(__x86_64__)
  uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "rm"(d) : "cc");
  remainder = r;
  return q;
#elif defined(__wasm__)
  return TargetDivide128Digits(high, low, d, remainder);
#else
  const PcWide n = (static_cast<PcWide>(high) << 64) | low;
  remainder = static_cast<uint64_t>(n % d);
  return static_cast<uint64_t>(n / d);
#endif
}

// 16 bytes filled and stored as one vector (the compilers' vector extension).
typedef uint8_t TargetBytes16 __attribute__((vector_size(16)));

// The CPU identification instruction's a, b, c, d for leaf; false where there is none.
inline bool TargetCpuid(uint32_t leaf, uint32_t out[4]) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (leaf < 0x80000000u) {
    if (!__get_cpuid(leaf, &a, &b, &c, &d)) return false;
  } else {
    __cpuid(leaf, a, b, c, d);  // no check of the highest extended leaf, as the show never did
  }
  out[0] = a, out[1] = b, out[2] = c, out[3] = d;
  return true;
#else
  (void)leaf, (void)out;
  return false;
#endif
}

#if TAVO_X87_LONG_DOUBLE
// The 10 bytes of an x87 value: significand (explicit integer bit) and sign with exponent.
inline void X87Bits(long double v, uint64_t& significand, uint16_t& signExponent) {
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&signExponent, bytes + 8, 2);
}
inline long double X87FromBits(uint64_t significand, uint16_t signExponent) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}
#endif
