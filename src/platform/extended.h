// Extended: the x87 80-bit format and its arithmetic in software (sign, 15-bit exponent,
// 64-bit significand with explicit integer bit; round to nearest even, exceptions masked).
// A drop-in for long double in the show's expressions; knows nothing of the show.
#pragma once

#include <bit>
#include <cfloat>
#include <concepts>
#include <cstdint>
#include <cstring>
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
Extended ExtendedSine(Extended x);            // correctly rounded for |x| < 2^63; else a NaN
Extended ExtendedCosine(Extended x);
bool IsNaN(Extended x);
Extended Abs(Extended x);

constexpr Extended Extended::Round(bool negative, int32_t exponent, PcWide sig) {
  const uint16_t sign = negative ? 0x8000 : 0;
  int32_t biased = exponent + 16383;
  if (biased >= 1 && biased < extendedMaxExponent - 1) [[likely]] {  // normal, room for a carry
    uint64_t kept = static_cast<uint64_t>(sig >> 64);
    const auto rest = static_cast<uint64_t>(sig);
    if (rest > extendedIntegerBit || (rest == extendedIntegerBit && (kept & 1))) {
      if (++kept == 0) kept = extendedIntegerBit, ++biased;
    }
    return ExtendedFromBits(kept, static_cast<uint16_t>(sign | biased));
  }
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
  const bool negative = TargetSignBit(v);  // -0.0L too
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

// Ties to even; beyond 32 bits, infinities and NaNs: INT32_MIN, the FPU's integer indefinite.
// Inline: the show rounds hundreds of thousands of times a frame.
inline int32_t RoundNearestInt32(Extended x) {
  const int32_t field = x.signExponent & extendedMaxExponent;
  const uint64_t m = x.significand;
  if (field != 0 && (m >> 63) == 0) return INT32_MIN;  // unnormal: an invalid operand
  if (field < 16382) return 0;                          // below one half
  if (field > 16383 + 31) return INT32_MIN;             // 2^32 or more, infinity, NaN
  const int drop = 16383 + 63 - field;                  // 32..64 fraction bits
  uint64_t kept = drop == 64 ? 0 : m >> drop;
  const uint64_t rest = drop == 64 ? m : m << (64 - drop);  // the fraction, from its top bit
  if (rest > extendedIntegerBit || (rest == extendedIntegerBit && (kept & 1))) ++kept;
  if (x.signExponent & 0x8000) return kept > 0x80000000u ? INT32_MIN : static_cast<int32_t>(0u - static_cast<uint32_t>(kept));
  return kept > 0x7FFFFFFFu ? INT32_MIN : static_cast<int32_t>(kept);
}

// Wide operands, specials and rare exponents: out of line in extended.cpp.
Extended ExtendedAddSpecial(Extended a, Extended b, bool subtract);
Extended ExtendedMulSpecial(Extended a, Extended b);
Extended ExtendedDivSpecial(Extended a, Extended b);
Extended ExtendedFromDoubleSpecial(double v);
double ExtendedToDoubleSpecial(Extended x);

// The common case inline: both operands normal, results of ordinary size (the show makes
// hundreds of millions of these operations a run).
namespace extended_detail {
constexpr bool Normal(Extended x) {
  return static_cast<uint32_t>((x.signExponent & extendedMaxExponent) - 1) < extendedMaxExponent - 1u &&
         (x.significand >> 63) != 0;
}

// Shifts right keeping a sticky lowest bit for what falls out.
inline PcWide ShiftSticky(PcWide v, int32_t by) {
  if (by <= 0) return v;
  if (by >= 128) return v != 0;
  const PcWide lost = v & ((PcWide{1} << by) - 1);
  return (v >> by) | (lost != 0);
}

// value = sig * 2^(e - 125) for any nonzero sig: normalize, then the one rounding.
inline Extended Normalize(bool negative, int32_t e, PcWide sig) {
  const auto high = static_cast<uint64_t>(sig >> 64);
  const int lead = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(sig));
  return Extended::Round(negative, e - 125 + 127 - lead, sig << lead);
}

// |a| - |b| for |a| >= |b|, d = their exponent difference below 64, exactly in two words:
// the result leads at bit 127 or 126 of them unless d <= 1 cancels deeper. Those, and results
// near the denormals, give back the indefinite's signExponent for the wide path to take.
inline Extended SubtractNarrow(Extended a, Extended b, int32_t field, int32_t d) {
  const uint16_t sign = a.signExponent & 0x8000;
  if (d == 0) {  // exact: no bits below the 64
    const uint64_t diff = a.significand - b.significand;
    if (diff == 0) return ExtendedFromBits(0, 0);  // +0 when rounding to nearest
    const int lead = std::countl_zero(diff);
    if (field - lead < 1) return ExtendedFromBits(0, 0xFFFF);
    return ExtendedFromBits(diff << lead, static_cast<uint16_t>(sign | (field - lead)));
  }
  const uint64_t bLow = b.significand << (64 - d);
  uint64_t rest = 0 - bLow;
  uint64_t kept = a.significand - (b.significand >> d) - (bLow != 0);
  int32_t e = field;
  if ((kept >> 63) == 0) {
    if ((kept >> 62) == 0) return ExtendedFromBits(0, 0xFFFF);
    kept = (kept << 1) | (rest >> 63);
    rest <<= 1;
    --e;
  }
  if (rest > extendedIntegerBit || (rest == extendedIntegerBit && (kept & 1))) {
    if (++kept == 0) kept = extendedIntegerBit, ++e;
  }
  return ExtendedFromBits(kept, static_cast<uint16_t>(sign | e));
}

inline Extended AddNormal(Extended a, Extended b) {
  const int32_t fa = a.signExponent & extendedMaxExponent, fb = b.signExponent & extendedMaxExponent;
  if (fa < fb || (fa == fb && a.significand < b.significand)) {
    const Extended t = a;
    a = b;
    b = t;
  }
  const int32_t field = a.signExponent & extendedMaxExponent;
  const int32_t d = field - (b.signExponent & extendedMaxExponent);
  const bool negative = (a.signExponent & 0x8000) != 0;
  if (((a.signExponent ^ b.signExponent) & 0x8000) == 0 && d < 64 && field < extendedMaxExponent - 2) {
    // Same signs, in 64 bits: the sum, then the bits of b shifted out as the rounding part.
    uint64_t rest = d == 0 ? 0 : b.significand << (64 - d);
    uint64_t kept = a.significand + (b.significand >> d);
    int32_t e = field;
    if (kept < a.significand) {  // carried out: one more exponent
      rest = (rest >> 1) | (rest & 1) | (kept << 63);
      kept = (kept >> 1) | extendedIntegerBit;
      ++e;
    }
    if (rest > extendedIntegerBit || (rest == extendedIntegerBit && (kept & 1))) {
      if (++kept == 0) kept = extendedIntegerBit, ++e;
    }
    return ExtendedFromBits(kept, static_cast<uint16_t>((a.signExponent & 0x8000) | e));
  }
  if (d < 64 && field > 2 && field < extendedMaxExponent - 2) {
    if (const Extended r = SubtractNarrow(a, b, field, d); r.signExponent != 0xFFFF) return r;
  }
  // Significands at bits 125..62: room for a carry, and 62 guard bits before the sticky.
  const PcWide sa = static_cast<PcWide>(a.significand) << 62;
  const PcWide sb = ShiftSticky(static_cast<PcWide>(b.significand) << 62, d);
  const PcWide sum = ((a.signExponent ^ b.signExponent) & 0x8000) == 0 ? sa + sb : sa - sb;
  if (sum == 0) return ExtendedFromBits(0, 0);  // exact cancellation: +0 when rounding to nearest
  return Normalize(negative, (a.signExponent & extendedMaxExponent) - 16383, sum);
}
}  // namespace extended_detail

inline Extended operator+(Extended a, Extended b) {
  if (extended_detail::Normal(a) && extended_detail::Normal(b)) [[likely]] return extended_detail::AddNormal(a, b);
  return ExtendedAddSpecial(a, b, false);
}

inline Extended operator-(Extended a, Extended b) {
  if (extended_detail::Normal(a) && extended_detail::Normal(b)) [[likely]] {
    b.signExponent ^= 0x8000;
    return extended_detail::AddNormal(a, b);
  }
  return ExtendedAddSpecial(a, b, true);
}

inline Extended operator*(Extended a, Extended b) {
  if (extended_detail::Normal(a) && extended_detail::Normal(b)) [[likely]] {
    const bool negative = ((a.signExponent ^ b.signExponent) & 0x8000) != 0;
    const int32_t e = (a.signExponent & extendedMaxExponent) + (b.signExponent & extendedMaxExponent) - 2 * 16383;
    const PcWide product = TargetMultiply64(a.significand, b.significand);  // bit 127 or 126 leads
    if (product >> 127) return Extended::Round(negative, e + 1, product);
    return Extended::Round(negative, e, product << 1);
  }
  return ExtendedMulSpecial(a, b);
}

// 64 quotient bits with leading one, then only the half bit and a sticky bit from the remainder.
inline Extended operator/(Extended a, Extended b) {
  if (extended_detail::Normal(a) && extended_detail::Normal(b)) [[likely]] {
    const bool negative = ((a.signExponent ^ b.signExponent) & 0x8000) != 0;
    const int32_t e = (a.signExponent & extendedMaxExponent) - (b.signExponent & extendedMaxExponent);
    const uint64_t ma = a.significand, mb = b.significand;
    const bool shifted = ma < mb;
    uint64_t r;
    const uint64_t q = shifted ? TargetDivide128(ma, 0, mb, r) : TargetDivide128(ma >> 1, ma << 63, mb, r);
    uint64_t low = 0;
    if (r != 0) low = r > mb - r ? extendedIntegerBit | 1 : r == mb - r ? extendedIntegerBit : 1;
    return Extended::Round(negative, e - (shifted ? 1 : 0), (static_cast<PcWide>(q) << 64) | low);
  }
  return ExtendedDivSpecial(a, b);
}

inline Extended::Extended(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const auto field = static_cast<uint32_t>((bits >> 52) & 0x7FF);
  if (field - 1 < 0x7FEu) [[likely]] {  // normal: exact, a shift of the fraction
    significand = extendedIntegerBit | (bits << 11);
    signExponent = static_cast<uint16_t>(((bits >> 63) << 15) | (field - 1023 + 16383));
    return;
  }
  *this = ExtendedFromDoubleSpecial(v);
}

inline Extended::operator double() const {
  const int32_t e = (signExponent & extendedMaxExponent) - 16383;
  if (extended_detail::Normal(*this) && e >= -1022 && e < 1023) [[likely]] {
    uint64_t kept = significand >> 11;  // 53 bits
    const uint64_t rest = significand & 0x7FF;
    int32_t exponent = e;
    if (rest > 0x400 || (rest == 0x400 && (kept & 1))) {
      if (++kept >> 53) kept >>= 1, ++exponent;
    }
    const uint64_t bits = (static_cast<uint64_t>(signExponent >> 15) << 63) |
                          (static_cast<uint64_t>(exponent + 1023) << 52) | (kept & 0xFFFFFFFFFFFFFull);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  return ExtendedToDoubleSpecial(*this);
}
