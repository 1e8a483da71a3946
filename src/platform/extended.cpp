// Extended's operations: each computes exactly in wide integers and rounds once, with the
// FPU's answers for zeros, denormals, infinities and NaNs while exceptions are masked.
#include "platform/extended.h"

#include <cmath>
#include <cstring>
#include <utility>

using extended_detail::Normalize;
using extended_detail::ShiftSticky;

namespace {

enum class Kind { zero, finite, infinity, nan, invalid };

// A value taken apart: finite values normalized (bit 63 of m set, value m * 2^(e - 63)).
struct Parts {
  Kind kind;
  bool negative;
  int32_t e;
  uint64_t m;
};

Parts Unpack(Extended x) {
  const bool negative = (x.signExponent & 0x8000) != 0;
  const int32_t field = x.signExponent & extendedMaxExponent;
  const uint64_t m = x.significand;
  const bool integerBit = (m & extendedIntegerBit) != 0;
  if (field == extendedMaxExponent) {
    if (!integerBit) return {Kind::invalid, negative, 0, m};  // pseudo-infinity or pseudo-NaN
    return {(m << 1) == 0 ? Kind::infinity : Kind::nan, negative, 0, m};
  }
  if (field == 0) {  // denormal (or pseudo-denormal): exponent of the smallest normal
    if (m == 0) return {Kind::zero, negative, 0, 0};
    const int shift = std::countl_zero(m);
    return {Kind::finite, negative, 1 - 16383 - shift, m << shift};
  }
  if (!integerBit) return {Kind::invalid, negative, 0, m};  // unnormal: the FPU rejects it
  return {Kind::finite, negative, field - 16383, m};
}

Extended Quiet(Extended x) {
  x.significand |= extendedQuietBit;
  return x;
}

bool IsSignalling(Extended x) { return (x.significand & extendedQuietBit) == 0; }

// A NaN operand decides the result: a quiet one over a signalling one, else the larger
// significand; equal significands give the positive one.
Extended PickNaN(Extended a, const Parts& pa, Extended b, const Parts& pb) {
  if (pa.kind == Kind::invalid || pb.kind == Kind::invalid) return ExtendedIndefinite();
  if (pa.kind != Kind::nan) return Quiet(b);
  if (pb.kind != Kind::nan) return Quiet(a);
  if (IsSignalling(a) != IsSignalling(b)) return IsSignalling(a) ? Quiet(b) : Quiet(a);
  const uint64_t ma = a.significand | extendedQuietBit, mb = b.significand | extendedQuietBit;
  if (ma != mb) return Quiet(ma > mb ? a : b);
  return Quiet(pa.negative ? b : a);
}

bool NotANumber(const Parts& p) { return p.kind == Kind::nan || p.kind == Kind::invalid; }

Extended Infinity(bool negative) {
  return ExtendedFromBits(extendedIntegerBit, static_cast<uint16_t>((negative ? 0x8000 : 0) | extendedMaxExponent));
}
Extended Zero(bool negative) { return ExtendedFromBits(0, negative ? 0x8000 : 0); }

}  // namespace

Extended ExtendedAddSpecial(uint64_t aSignificand, uint32_t aSignExponent, uint64_t bSignificand,
                            uint32_t bSignExponent, bool subtract) {
  Extended a = ExtendedFromBits(aSignificand, static_cast<uint16_t>(aSignExponent));
  Extended b = ExtendedFromBits(bSignificand, static_cast<uint16_t>(bSignExponent));
  Parts pa = Unpack(a), pb = Unpack(b);
  if (subtract) pb.negative = !pb.negative, b.signExponent ^= 0x8000;
  if (NotANumber(pa) || NotANumber(pb)) {
    if (subtract && pb.kind == Kind::nan) b.signExponent ^= 0x8000;  // the operand as given
    return PickNaN(a, pa, b, pb);
  }
  if (pa.kind == Kind::infinity || pb.kind == Kind::infinity) {
    if (pa.kind == Kind::infinity && pb.kind == Kind::infinity && pa.negative != pb.negative)
      return ExtendedIndefinite();
    return Infinity(pa.kind == Kind::infinity ? pa.negative : pb.negative);
  }
  if (pa.kind == Kind::zero && pb.kind == Kind::zero) return Zero(pa.negative && pb.negative);
  if (pa.kind == Kind::zero) return Extended::Round(pb.negative, pb.e, static_cast<PcWide>(pb.m) << 64);
  if (pb.kind == Kind::zero) return Extended::Round(pa.negative, pa.e, static_cast<PcWide>(pa.m) << 64);
  if (pa.e < pb.e || (pa.e == pb.e && pa.m < pb.m)) std::swap(pa, pb);  // |a| >= |b|
  // Significands at bits 125..62: room for a carry, and 62 guard bits before the sticky.
  const PcWide sa = static_cast<PcWide>(pa.m) << 62;
  const PcWide sb = ShiftSticky(static_cast<PcWide>(pb.m) << 62, pa.e - pb.e);
  const PcWide sum = pa.negative == pb.negative ? sa + sb : sa - sb;
  if (sum == 0) return Zero(false);  // exact cancellation: +0 when rounding to nearest
  return Normalize(pa.negative, pa.e, sum);
}

Extended ExtendedFromDoubleSpecial(double v) {
  Extended x;
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const uint16_t sign = (bits >> 63) ? uint16_t{0x8000} : uint16_t{0};
  const int32_t field = static_cast<int32_t>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
  if (field == 0x7FF) {
    x.significand = extendedIntegerBit | (fraction << 11) | (fraction != 0 ? extendedQuietBit : 0);
    x.signExponent = sign | extendedMaxExponent;
  } else if (field == 0) {
    if (fraction == 0) {
      x.signExponent = sign;
      return x;
    }
    const int shift = std::countl_zero(fraction);
    x.significand = fraction << shift;
    x.signExponent = static_cast<uint16_t>(sign | (16383 - 1022 - (shift - 11)));
  } else {
    x.significand = extendedIntegerBit | (fraction << 11);
    x.signExponent = static_cast<uint16_t>(sign | (field - 1023 + 16383));
  }
  return x;
}

namespace {

// Rounds to a binary format of fractionBits and exponents minExponent..maxExponent (of the
// leading bit); returns its bits. NaNs keep their top fraction bits, made quiet.
uint64_t ToBinary(Extended x, int fractionBits, int32_t minExponent, int32_t maxExponent) {
  const Parts p = Unpack(x);
  const int exponentBits = fractionBits == 52 ? 11 : 8;
  const uint64_t sign = static_cast<uint64_t>(p.negative) << (fractionBits + exponentBits);
  const uint64_t special = ((uint64_t{1} << exponentBits) - 1) << fractionBits;
  const uint64_t quiet = uint64_t{1} << (fractionBits - 1);
  switch (p.kind) {
    case Kind::zero: return sign;
    case Kind::infinity: return sign | special;
    case Kind::invalid: return (uint64_t{1} << (fractionBits + exponentBits)) | special | quiet;
    case Kind::nan: return sign | special | quiet | ((x.significand << 1) >> (64 - fractionBits));
    case Kind::finite: break;
  }
  // Keep fractionBits + 1 bits (fewer for a denormal), round to nearest even.
  int32_t drop = 63 - fractionBits;
  if (p.e < minExponent) drop += minExponent - p.e;
  uint64_t kept;
  bool half, sticky;
  if (drop >= 64) {
    kept = 0;
    half = drop == 64;
    sticky = drop == 64 ? (p.m << 1) != 0 : true;
  } else {
    kept = p.m >> drop;
    half = (p.m >> (drop - 1)) & 1;
    sticky = (p.m & ((uint64_t{1} << (drop - 1)) - 1)) != 0;
  }
  if (half && (sticky || (kept & 1))) ++kept;
  int32_t e = p.e < minExponent ? minExponent - 1 : p.e;  // denormal: field 0
  if (kept >> (fractionBits + 1)) kept >>= 1, ++e;         // rounded up to the next power
  else if (p.e < minExponent && (kept >> fractionBits)) e = minExponent;  // up to the smallest normal
  if (e > maxExponent) return sign | special;
  const int32_t bias = maxExponent;
  const uint64_t field = static_cast<uint64_t>(e + bias);
  return sign | (field << fractionBits) | (kept & ((uint64_t{1} << fractionBits) - 1));
}

}  // namespace

double ExtendedToDoubleSpecial(uint64_t significand, uint32_t signExponent) {
  const uint64_t bits = ToBinary(ExtendedFromBits(significand, static_cast<uint16_t>(signExponent)), 52, -1022, 1023);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

Extended::operator float() const {
  const auto bits = static_cast<uint32_t>(ToBinary(*this, 23, -126, 127));
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

Extended ExtendedMulSpecial(uint64_t aSignificand, uint32_t aSignExponent, uint64_t bSignificand,
                            uint32_t bSignExponent) {
  const Extended a = ExtendedFromBits(aSignificand, static_cast<uint16_t>(aSignExponent));
  const Extended b = ExtendedFromBits(bSignificand, static_cast<uint16_t>(bSignExponent));
  const Parts pa = Unpack(a), pb = Unpack(b);
  if (NotANumber(pa) || NotANumber(pb)) return PickNaN(a, pa, b, pb);
  const bool negative = pa.negative != pb.negative;
  if (pa.kind == Kind::infinity || pb.kind == Kind::infinity) {
    if (pa.kind == Kind::zero || pb.kind == Kind::zero) return ExtendedIndefinite();
    return Infinity(negative);
  }
  if (pa.kind == Kind::zero || pb.kind == Kind::zero) return Zero(negative);
  const PcWide product = static_cast<PcWide>(pa.m) * pb.m;  // bits 127 or 126 lead
  return Normalize(negative, pa.e + pb.e - 1, product);
}

Extended ExtendedDivSpecial(uint64_t aSignificand, uint32_t aSignExponent, uint64_t bSignificand,
                            uint32_t bSignExponent) {
  const Extended a = ExtendedFromBits(aSignificand, static_cast<uint16_t>(aSignExponent));
  const Extended b = ExtendedFromBits(bSignificand, static_cast<uint16_t>(bSignExponent));
  const Parts pa = Unpack(a), pb = Unpack(b);
  if (NotANumber(pa) || NotANumber(pb)) return PickNaN(a, pa, b, pb);
  const bool negative = pa.negative != pb.negative;
  if (pa.kind == Kind::infinity) return pb.kind == Kind::infinity ? ExtendedIndefinite() : Infinity(negative);
  if (pb.kind == Kind::infinity) return Zero(negative);
  if (pb.kind == Kind::zero) return pa.kind == Kind::zero ? ExtendedIndefinite() : Infinity(negative);
  if (pa.kind == Kind::zero) return Zero(negative);
  // 64 quotient bits with leading one, then 64 more and a sticky from the remainder.
  const bool shifted = pa.m < pb.m;
  uint64_t r;
  const uint64_t q = shifted ? TargetDivide128(pa.m, 0, pb.m, r) : TargetDivide128(pa.m >> 1, pa.m << 63, pb.m, r);
  // Below the 64 bits only the half bit and a sticky bit matter: both from the remainder.
  uint64_t low = 0;
  if (r != 0) low = r > pb.m - r ? extendedIntegerBit | 1 : r == pb.m - r ? extendedIntegerBit : 1;
  const PcWide sig = (static_cast<PcWide>(q) << 64) | low;
  return Extended::Round(negative, pa.e - pb.e - (shifted ? 1 : 0), sig);
}

Extended& Extended::operator+=(Extended b) { return *this = *this + b; }
Extended& Extended::operator-=(Extended b) { return *this = *this - b; }
Extended& Extended::operator*=(Extended b) { return *this = *this * b; }
Extended& Extended::operator/=(Extended b) { return *this = *this / b; }

namespace {
// -1, 0, 1, or 2 when unordered.
int Compare(Extended a, Extended b) {
  const Parts pa = Unpack(a), pb = Unpack(b);
  if (NotANumber(pa) || NotANumber(pb)) return 2;
  if (pa.kind == Kind::zero && pb.kind == Kind::zero) return 0;
  auto key = [](const Parts& p, int& order) {  // magnitude order, then the sign
    order = p.kind == Kind::zero ? 0 : p.kind == Kind::infinity ? 2 : 1;
  };
  int oa, ob;
  key(pa, oa);
  key(pb, ob);
  const int sa = pa.kind == Kind::zero ? 0 : pa.negative ? -1 : 1;
  const int sb = pb.kind == Kind::zero ? 0 : pb.negative ? -1 : 1;
  if (sa != sb) return sa < sb ? -1 : 1;
  int magnitude;  // of |a| against |b|
  if (oa != ob) magnitude = oa < ob ? -1 : 1;
  else if (oa != 1) magnitude = 0;
  else if (pa.e != pb.e) magnitude = pa.e < pb.e ? -1 : 1;
  else magnitude = pa.m == pb.m ? 0 : pa.m < pb.m ? -1 : 1;
  return sa < 0 ? -magnitude : magnitude;
}
}  // namespace

bool operator==(Extended a, Extended b) { return Compare(a, b) == 0; }
bool operator<(Extended a, Extended b) { return Compare(a, b) == -1; }
bool operator<=(Extended a, Extended b) {
  const int c = Compare(a, b);
  return c == -1 || c == 0;
}

bool IsNaN(Extended x) { return NotANumber(Unpack(x)); }
Extended Abs(Extended x) {
  x.signExponent &= 0x7FFF;
  return x;
}

Extended ExtendedSquareRoot(Extended x) {
  const Parts p = Unpack(x);
  if (NotANumber(p)) return p.kind == Kind::nan ? Quiet(x) : ExtendedIndefinite();
  if (p.kind == Kind::zero) return x;
  if (p.negative) return ExtendedIndefinite();
  if (p.kind == Kind::infinity) return x;
  // n = m * 2^(63 or 64) so that its root has 64 bits and the exponent halves evenly.
  const bool odd = (p.e & 1) != 0;
  const PcWide n = static_cast<PcWide>(p.m) << (odd ? 64 : 63);
  const int32_t e = (p.e - (odd ? 1 : 0)) / 2;
  PcWide r = static_cast<PcWide>(std::sqrt(static_cast<double>(n)));
  if (r >= (PcWide{1} << 64)) r = (PcWide{1} << 64) - 1;
  // One Newton step from 53 good bits; n / r as two 64-bit-divisor steps (r < 2^64), which
  // leaves WebAssembly without the library's general 128-bit division.
  const uint64_t d = static_cast<uint64_t>(r), high = static_cast<uint64_t>(n >> 64);
  uint64_t rest = 0;
  r = (r + ((static_cast<PcWide>(high / d) << 64) | TargetDivide128(high % d, static_cast<uint64_t>(n), d, rest))) / 2;
  if (r >= (PcWide{1} << 64)) r = (PcWide{1} << 64) - 1;
  while (r * r > n) --r;
  while (r < (PcWide{1} << 64) - 1 && (r + 1) * (r + 1) <= n) ++r;
  const PcWide left = n - r * r;  // root above r + 1/2 exactly when left > r; never equal
  const PcWide sig = (r << 64) | (left > r ? PcWide{1} << 63 : 0) | (left != 0);
  return Extended::Round(false, e, sig);
}

namespace {
// x rounded to an integer toward zero (truncate) or to nearest even; false beyond 64 bits.
bool ToInteger(Extended x, bool nearest, bool& negative, uint64_t& magnitude) {
  const Parts p = Unpack(x);
  negative = p.negative;
  magnitude = 0;
  if (p.kind == Kind::zero) return true;
  if (p.kind != Kind::finite || p.e > 63) return false;
  if (p.e < -1) return true;  // below one half
  const int drop = 63 - p.e;  // 0..64
  uint64_t kept = drop == 64 ? 0 : p.m >> drop;
  if (nearest && drop > 0) {
    const bool half = (p.m >> (drop - 1)) & 1;
    const bool sticky = drop > 1 && (p.m & ((uint64_t{1} << (drop - 1)) - 1)) != 0;
    if (half && (sticky || (kept & 1))) {
      if (++kept == 0) return false;
    }
  }
  magnitude = kept;
  return true;
}
}  // namespace

int64_t Extended::ExtendedToInt64(Extended x) {
  bool negative;
  uint64_t m;
  if (!ToInteger(x, false, negative, m)) return INT64_MIN;
  if (negative) return m > 0x8000000000000000ull ? INT64_MIN : static_cast<int64_t>(0 - m);
  return m > 0x7FFFFFFFFFFFFFFFull ? INT64_MIN : static_cast<int64_t>(m);
}

uint64_t Extended::ExtendedToUint64(Extended x) {
  bool negative;
  uint64_t m;
  if (!ToInteger(x, false, negative, m) || (negative && m != 0)) return 0x8000000000000000ull;
  return m;
}

bool Extended::FitsUint64(Extended x) {
  bool negative;
  uint64_t m;
  return ToInteger(x, false, negative, m) && (!negative || m == 0);
}
