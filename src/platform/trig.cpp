// Sine and cosine of Extended values, the same bits on every platform: reduction by pi/2
// against 320 bits of 2/pi, Taylor series in 128-bit fixed point, one final rounding.
// Pure integer arithmetic; needs no long double and no library function.
#include <bit>

#include "platform/extended.h"

namespace {

// 2/pi * 2^320, most significant word first.
constexpr uint64_t twoOverPi[5] = {0xA2F9836E4E441529ull, 0xFC2757D1F534DDC0ull, 0xDB6295993C439041ull,
                                   0xFE5163ABDEBBC561ull, 0xB7246E3A424DD2E0ull};
// pi/2 * 2^127, truncated.
constexpr PcWide halfPi = (static_cast<PcWide>(0xC90FDAA22168C234ull) << 64) | 0xC4C6628B80DC1CD1ull;

constexpr int seriesTerms = 17;  // z^17 / 34! is below 2^-134 for |y| <= pi/4

// floor(2^128 / k!) for k = 0..35 (k = 0, 1 do not fit and are never used).
struct Factorials {
  PcWide inverse[36] = {};
  constexpr Factorials() {
    inverse[2] = PcWide{1} << 127;
    for (int k = 3; k < 36; ++k) inverse[k] = inverse[k - 1] / static_cast<unsigned>(k);
  }
};
constexpr Factorials factorials;

// High 128 bits of a 128 x 128 product.
PcWide MulHigh(PcWide a, PcWide b) {
  const uint64_t a1 = static_cast<uint64_t>(a >> 64), a0 = static_cast<uint64_t>(a);
  const uint64_t b1 = static_cast<uint64_t>(b >> 64), b0 = static_cast<uint64_t>(b);
  const PcWide low = static_cast<PcWide>(a0) * b0;
  const PcWide mid1 = static_cast<PcWide>(a1) * b0, mid2 = static_cast<PcWide>(a0) * b1;
  const PcWide mid = (low >> 64) + static_cast<uint64_t>(mid1) + static_cast<uint64_t>(mid2);
  return static_cast<PcWide>(a1) * b1 + (mid1 >> 64) + (mid2 >> 64) + (mid >> 64);
}

// 1 - z/(first)! + z^2/(first+2)! - ...: the fixed-point fraction below 1 (scale 2^-128).
// Zero means exactly 1 (z too small to matter).
PcWide Series(PcWide z, int first) {
  PcWide inner = factorials.inverse[first + 2 * (seriesTerms - 1)];
  for (int n = seriesTerms - 2; n >= 0; --n) inner = factorials.inverse[first + 2 * n] - MulHigh(z, inner);
  return 0 - MulHigh(z, inner);  // 2^128 - z*inner
}

// Bits pos .. pos+63 of the little-endian number r (zero outside).
uint64_t BitsAt(const uint64_t (&r)[6], int pos) {
  auto word = [&](int i) -> uint64_t { return i >= 0 && i < 6 ? r[i] : 0; };
  const int index = pos >= 0 ? pos / 64 : (pos - 63) / 64;
  const int offset = pos - index * 64;
  if (offset == 0) return word(index);
  return (word(index) >> offset) | (word(index + 1) << (64 - offset));
}

struct Reduced {
  unsigned quadrant;  // x = (quadrant + t) * pi/2 modulo 2 pi, |t| <= 1/2
  bool negative;      // sign of t
  PcWide y;           // |t| * pi/2 = y * 2^yExponent, bit 127 or 126 of y set
  int32_t yExponent;
};

// x = m * 2^(e - 63), m normalized, 2^-33 <= x < 2^63.
Reduced Reduce(uint64_t m, int32_t e) {
  uint64_t r[6] = {};
  for (int i = 0; i < 5; ++i) {  // m times the 320 bits, word 0 least significant
    const PcWide p = static_cast<PcWide>(m) * twoOverPi[4 - i] + r[i];
    r[i] = static_cast<uint64_t>(p);
    r[i + 1] = static_cast<uint64_t>(p >> 64);
  }
  const int point = 320 - (e - 63);  // x * 2/pi = r * 2^-point
  Reduced out{};
  out.quadrant = static_cast<unsigned>(BitsAt(r, point)) & 3u;
  uint64_t f[4];  // fraction, most significant word first
  for (int i = 0; i < 4; ++i) f[i] = BitsAt(r, point - 64 * (i + 1));
  if (f[0] >> 63) {  // nearer the next quadrant: t = fraction - 1
    ++out.quadrant;
    out.negative = true;
    unsigned carry = 1;
    for (int i = 3; i >= 0; --i) {
      f[i] = ~f[i] + carry;
      carry = carry && f[i] == 0;
    }
  }
  int lead = 0;
  while (lead < 4 && f[lead] == 0) ++lead;
  const int bitLead = std::countl_zero(f[lead]) + 64 * lead;  // below 192: x is never a multiple
  auto at = [&](int bit) {  // 64 fraction bits starting bit places below the point
    const int w = bit / 64, o = bit % 64;
    const uint64_t hi = w < 4 ? f[w] : 0, lo = w + 1 < 4 ? f[w + 1] : 0;
    return o == 0 ? hi : (hi << o) | (lo >> (64 - o));
  };
  const PcWide fn = (static_cast<PcWide>(at(bitLead)) << 64) | at(bitLead + 64);
  out.y = MulHigh(fn, halfPi);           // |t| = fn * 2^(-128 - bitLead)
  out.yExponent = -127 - bitLead;
  return out;
}

Extended Finish(bool negative, PcWide v, int32_t exponent) {  // value v * 2^exponent
  const uint64_t high = static_cast<uint64_t>(v >> 64);
  const int lead = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(v));
  return Extended::Round(negative, exponent + 127 - lead, v << lead);
}

// sin or cos of the reduced angle y (>= 0).
Extended SinOfReduced(const Reduced& a, bool negative) {
  const int shift = 2 * (-a.yExponent) - 256;  // y^2 at scale 2^-128
  PcWide z = 0;
  const PcWide square = MulHigh(a.y, a.y);
  if (shift < 0) z = square << -shift;
  else if (shift < 128) z = square >> shift;
  const PcWide s = Series(z, 3);
  const PcWide v = s == 0 ? a.y : MulHigh(a.y, s);
  return Finish(negative, v, a.yExponent);
}

Extended CosOfReduced(const Reduced& a, bool negative) {
  const int shift = 2 * (-a.yExponent) - 256;
  PcWide z = 0;
  const PcWide square = MulHigh(a.y, a.y);
  if (shift < 0) z = square << -shift;
  else if (shift < 128) z = square >> shift;
  const PcWide c = Series(z, 2);
  if (c == 0) return negative ? Extended(-1) : Extended(1);
  return Finish(negative, c, -128);
}

// Angles of magnitude 2^63 or more, infinities and NaNs: the FPU takes none of them.
constexpr Extended noAngle = ExtendedFromBits(0xC000000000000000ull, 0x7FFF);

enum class Trig { sine, cosine };

Extended Evaluate(Extended x, Trig which) {
  const bool negative = (x.signExponent & 0x8000) != 0;
  const int32_t field = x.signExponent & 0x7FFF;
  const bool integerBit = (x.significand >> 63) != 0;
  if (field == 0x7FFF || (field != 0 && !integerBit) || field - 16383 >= 63) return noAngle;
  const int32_t e = field - 16383;
  if (field == 0 || e <= -33) return which == Trig::sine ? x : Extended(1);  // |x| < 2^-32
  const Reduced a = Reduce(x.significand, e);
  // sin(q pi/2 + y) and cos(q pi/2 + y) by quadrant: sin y, cos y, -sin y, -cos y in turn.
  const unsigned q = (a.quadrant + (which == Trig::cosine ? 1u : 0u)) & 3u;
  const bool flip = q >= 2;
  if (q == 0 || q == 2) {
    const bool sinNegative = a.negative != flip;
    const bool result = which == Trig::sine ? sinNegative != negative : sinNegative;
    return SinOfReduced(a, result);
  }
  return CosOfReduced(a, which == Trig::sine ? flip != negative : flip);
}

}  // namespace

Extended ExtendedSine(Extended x) { return Evaluate(x, Trig::sine); }
Extended ExtendedCosine(Extended x) { return Evaluate(x, Trig::cosine); }
