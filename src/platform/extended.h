// Extended: the x87 80-bit format and its arithmetic in software (sign, 15-bit exponent,
// 64-bit significand with explicit integer bit; round to nearest even, exceptions masked).
// A drop-in for long double in the show's expressions; knows nothing of the show.
#pragma once

#include <bit>
#include <cfloat>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "pc/target.h"

struct Extended {
  uint64_t significand = 0;   // explicit integer bit 63; fraction below
  uint16_t signExponent = 0;  // bit 15 sign, bits 0..14 biased exponent (bias 16383, 0x7FFF special)

  constexpr Extended() = default;
  template <std::integral T>
  constexpr Extended(T v) {  // exact: every integer of 64 bits fits
    bool negative = false;
    if constexpr (std::is_signed_v<T>) negative = v < 0;
    const uint64_t m = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (m == 0) {
      signExponent = negative ? 0x8000 : 0;
      return;
    }
    const int shift = std::countl_zero(m);
    significand = m << shift;
    signExponent = static_cast<uint16_t>((negative ? 0x8000 : 0) | (16383 + 63 - shift));
  }
  Extended(double v);  // exact; a signalling NaN arrives quiet, as the FPU loads it
  Extended(float v) : Extended(static_cast<double>(v)) {}
  // Literals: the nearest value of the format (exact where long double is x87).
  consteval Extended(long double v);

  explicit operator double() const;  // nearest even, to double's denormals and infinity
  explicit operator float() const;
  template <std::integral T>
  explicit operator T() const {  // toward zero, as a cast; outside the range: the indefinite
    if constexpr (std::is_signed_v<T>) {
      return static_cast<T>(ExtendedToInt64(*this));
    } else {
      return static_cast<T>(ExtendedToUint64(*this));
    }
  }

  Extended& operator+=(Extended b);
  Extended& operator-=(Extended b);
  Extended& operator*=(Extended b);
  Extended& operator/=(Extended b);
  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);
  friend constexpr Extended operator-(Extended a) {
    a.signExponent ^= 0x8000;
    return a;
  }
  friend constexpr Extended operator+(Extended a) { return a; }
  // Quiet comparisons: a NaN is unordered, so only != holds; zeros of both signs are equal.
  friend bool operator==(Extended a, Extended b);
  friend bool operator<(Extended a, Extended b);
  friend bool operator<=(Extended a, Extended b);
  friend bool operator>(Extended a, Extended b) { return b < a; }
  friend bool operator>=(Extended a, Extended b) { return b <= a; }

  static int64_t ExtendedToInt64(Extended x);
  static uint64_t ExtendedToUint64(Extended x);

  // Rounds sig * 2^(exponent - 127) (sig with bit 127 set) into the format; the one rounding
  // of every operation, including denormal results and overflow to infinity.
  static constexpr Extended Round(bool negative, int32_t exponent, PcWide sig);
};

constexpr uint16_t extendedMaxExponent = 0x7FFF;
constexpr uint64_t extendedIntegerBit = 0x8000000000000000ull;
constexpr uint64_t extendedQuietBit = 0x4000000000000000ull;
// The real indefinite: the NaN of every invalid operation.
constexpr Extended ExtendedIndefinite() {
  Extended x;
  x.significand = 0xC000000000000000ull;
  x.signExponent = 0xFFFF;
  return x;
}
constexpr Extended ExtendedFromBits(uint64_t significand, uint16_t signExponent) {
  Extended x;
  x.significand = significand;
  x.signExponent = signExponent;
  return x;
}

Extended ExtendedSquareRoot(Extended x);             // correctly rounded; negative: indefinite
int32_t RoundNearestInt32(Extended x);          // ties to even; beyond 32 bits or NaN: INT32_MIN
Extended ExtendedSine(Extended x);            // correctly rounded for |x| < 2^63; else a NaN
Extended ExtendedCosine(Extended x);
bool IsNaN(Extended x);
Extended Abs(Extended x);

constexpr Extended Extended::Round(bool negative, int32_t exponent, PcWide sig) {
  const uint16_t sign = negative ? 0x8000 : 0;
  int32_t biased = exponent + 16383;
  int shift = 64;  // sig bits below the kept 64
  if (biased < 1) shift += 1 - biased;
  uint64_t kept;
  bool half, sticky;
  if (shift >= 128) {
    kept = 0;
    half = shift == 128 && (sig >> 127) != 0;
    sticky = shift == 128 ? (sig << 1) != 0 : sig != 0;
  } else {
    kept = static_cast<uint64_t>(sig >> shift);
    const PcWide rest = sig & ((PcWide{1} << shift) - 1);
    half = (rest >> (shift - 1)) != 0;
    sticky = (rest & ((PcWide{1} << (shift - 1)) - 1)) != 0;
  }
  if (half && (sticky || (kept & 1))) {
    ++kept;
    if (kept == 0) {  // carried out of 64 bits: 2^64 is 2^63 one exponent up
      kept = extendedIntegerBit;
      ++biased;
    }
  }
  if (biased < 1) {  // denormal, or rounded up to the smallest normal
    return ExtendedFromBits(kept, static_cast<uint16_t>(sign | (kept >> 63)));
  }
  if (biased >= extendedMaxExponent) return ExtendedFromBits(extendedIntegerBit, sign | extendedMaxExponent);
  return ExtendedFromBits(kept, static_cast<uint16_t>(sign | biased));
}

consteval Extended::Extended(long double v) {
  static_assert(LDBL_MANT_DIG >= 64, "long double literals need at least 64 significand bits");
  const bool negative = __builtin_copysignl(1.0L, v) < 0;  // -0.0L too; constant for Clang 14 as well
  long double a = negative ? -v : v;
  if (a == 0) {
    signExponent = negative ? 0x8000 : 0;
    return;
  }
  int32_t e = 0;
  while (a >= 2) a /= 2, ++e;  // exact steps
  while (a < 1) a *= 2, --e;
  // 64 bits of the significand, then the rest of a wider long double as rounding bits
  const long double scaled = a * 9223372036854775808.0L;  // 2^63
  const auto high = static_cast<uint64_t>(scaled);
  long double rest = scaled - static_cast<long double>(high);
  PcWide sig = static_cast<PcWide>(high) << 64;
  for (int bit = 63; bit >= 0 && rest != 0; --bit) {
    rest *= 2;
    if (rest >= 1) sig |= PcWide{1} << bit, rest -= 1;
  }
  if (rest != 0) sig |= 1;
  *this = Round(negative, e, sig);
}
