// Sine and cosine of Extended values, correctly rounded and the same bits on every platform:
// reduction by pi/2, Taylor series in fixed point, one final rounding. A fast pass in 128 bits
// settles all but about one argument in 2^53; the rest go to a pass in 320, then 576, 1088 bits.
// Pure integer arithmetic; needs no long double and no library function.
#include <bit>
#include <initializer_list>

#include "platform/extended.h"

namespace {

// 2/pi * 2^1600 and pi/2 * 2^1151, truncated, most significant word first.
constexpr int twoOverPiWords = 25, halfPiWords = 18;
constexpr uint64_t twoOverPi[twoOverPiWords] = {
    0xA2F9836E4E441529ull, 0xFC2757D1F534DDC0ull, 0xDB6295993C439041ull, 0xFE5163ABDEBBC561ull,
    0xB7246E3A424DD2E0ull, 0x06492EEA09D1921Cull, 0xFE1DEB1CB129A73Eull, 0xE88235F52EBB4484ull,
    0xE99C7026B45F7E41ull, 0x3991D639835339F4ull, 0x9C845F8BBDF9283Bull, 0x1FF897FFDE05980Full,
    0xEF2F118B5A0A6D1Full, 0x6D367ECF27CB09B7ull, 0x4F463F669E5FEA2Dull, 0x7527BAC7EBE5F17Bull,
    0x3D0739F78A5292EAull, 0x6BFB5FB11F8D5D08ull, 0x56033046FC7B6BABull, 0xF0CFBC209AF4361Dull,
    0xA9E391615EE61B08ull, 0x6599855F14A06840ull, 0x8DFFD8804D732731ull, 0x06061556CA73A8C9ull,
    0x60E27BC08C6B47C4ull};
constexpr uint64_t halfPiBits[halfPiWords] = {
    0xC90FDAA22168C234ull, 0xC4C6628B80DC1CD1ull, 0x29024E088A67CC74ull, 0x020BBEA63B139B22ull,
    0x514A08798E3404DDull, 0xEF9519B3CD3A431Bull, 0x302B0A6DF25F1437ull, 0x4FE1356D6D51C245ull,
    0xE485B576625E7EC6ull, 0xF44C42E9A637ED6Bull, 0x0BFF5CB6F406B7EDull, 0xEE386BFB5A899FA5ull,
    0xAE9F24117C4B1FE6ull, 0x49286651ECE45B3Dull, 0xC2007CB8A163BF05ull, 0x98DA48361C55D39Aull,
    0x69163FA8FD24CF5Full, 0x83655D23DCA3AD96ull};
// pi/2 * 2^127, truncated.
constexpr PcWide halfPi = (static_cast<PcWide>(halfPiBits[0]) << 64) | halfPiBits[1];

// ---- The fast pass ----------------------------------------------------------------------
//
// Its result v, normalized to bit 127, is within 2^-123.5 of the exact value, relative:
// - reduction: x * 2/pi from 320 bits of 2/pi (error below 2^63 * 2^-320), 256 fraction bits
//   kept (2^-256): t within 2^-255 absolutely. Over every |x| < 2^63, |t| > 2^-68.86 (the
//   continued fractions of 2^k * 2/pi, k = -95 .. -1, for multipliers below 2^64), so 2^-186
//   relative; 128 bits of t (2^-127), 128 of pi/2 (2^-127) and the product's floor (2^-126):
//   y within 2^-124.99, which moves sin y by as much, cos y by at most pi/4 of it;
// - series: each Horner step adds two floors and carries 0.62 of the last error (z < 0.62), a
//   z off by up to 4 units adds 1/6 or less: below 6.6 units of 2^-128 on a sum of 0.7 or more;
// - the sine's last product: one floor on 2^125.8 or more.
// Together below 2^-123.5. The rounding test allows 2^-118: a value whose 54 bits below the
// kept 64 do not lie next to the midpoint (10...0 or 01...1) rounds as the exact value does:
// no midpoint lies between them. (Near a power of two the binade below has its midpoint 2^-65
// away, far outside the bound.)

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

// High 128 bits of a 128 x 128 product (exactly its floor).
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
[[gnu::always_inline]] inline PcWide Series(PcWide z, int first) {
  PcWide inner = factorials.inverse[first + 2 * (seriesTerms - 1)];
  for (int n = seriesTerms - 2; n >= 0; --n) inner = factorials.inverse[first + 2 * n] - MulHigh(z, inner);
  return 0 - MulHigh(z, inner);  // 2^128 - z*inner
}

// Bits pos .. pos+63 of the little-endian number r of n words (zero outside).
[[gnu::always_inline]] inline uint64_t BitsAt(const uint64_t* r, int n, int pos) {
  const int index = pos >= 0 ? pos / 64 : (pos - 63) / 64;
  const int offset = pos - index * 64;
  const uint64_t low = index >= 0 && index < n ? r[index] : 0;
  if (offset == 0) return low;
  const uint64_t high = index + 1 >= 0 && index + 1 < n ? r[index + 1] : 0;
  return (low >> offset) | (high << (64 - offset));
}

struct Reduced {
  unsigned quadrant;  // x = (quadrant + t) * pi/2 modulo 2 pi, |t| <= 1/2
  bool negative;      // sign of t
  PcWide y;           // |t| * pi/2 = y * 2^yExponent, bit 127 or 126 of y set
  int32_t yExponent;
};

// x = m * 2^(e - 63), m normalized, 2^-32 <= x < 2^63.
Reduced Reduce(uint64_t m, int32_t e) {
  uint64_t r[6] = {};
  for (int i = 0; i < 5; ++i) {  // m times the first 320 bits, word 0 least significant
    const PcWide p = static_cast<PcWide>(m) * twoOverPi[4 - i] + r[i];
    r[i] = static_cast<uint64_t>(p);
    r[i + 1] = static_cast<uint64_t>(p >> 64);
  }
  const int point = 320 - (e - 63);  // x * 2/pi = r * 2^-point
  Reduced out{};
  out.quadrant = static_cast<unsigned>(BitsAt(r, 6, point)) & 3u;
  uint64_t f[4];  // fraction, most significant word first
  for (int i = 0; i < 4; ++i) f[i] = BitsAt(r, 6, point - 64 * (i + 1));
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
  const int bitLead = std::countl_zero(f[lead]) + 64 * lead;  // 68 at most (see above)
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

// Rounds v * 2^exponent unless the rounding test above leaves it open: then false.
[[gnu::always_inline]] inline bool Finish(bool negative, PcWide v, int32_t exponent, Extended& out) {
  const uint64_t high = static_cast<uint64_t>(v >> 64);
  const int lead = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(v));
  v <<= lead;
  const uint64_t window = static_cast<uint64_t>(v) >> 10;
  if (window == uint64_t{1} << 53 || window == (uint64_t{1} << 53) - 1) [[unlikely]] return false;
  out = Extended::Round(negative, exponent + 127 - lead, v);
  return true;
}

// y^2 at scale 2^-128.
PcWide Square(const Reduced& a) {
  const int shift = 2 * (-a.yExponent) - 256;
  const PcWide square = MulHigh(a.y, a.y);
  if (shift < 0) return square << -shift;
  return shift < 128 ? square >> shift : 0;
}

// sin or cos of the reduced angle y (>= 0).
bool SinOfReduced(const Reduced& a, bool negative, Extended& out) {
  const PcWide s = Series(Square(a), 3);
  const PcWide v = s == 0 ? a.y : MulHigh(a.y, s);
  return Finish(negative, v, a.yExponent, out);
}

bool CosOfReduced(const Reduced& a, bool negative, Extended& out) {
  const PcWide c = Series(Square(a), 2);
  if (c == 0) {
    out = negative ? Extended(-1) : Extended(1);
    return true;
  }
  return Finish(negative, c, -128, out);
}

// ---- The precise passes -----------------------------------------------------------------
//
// The same steps in n words (n = 5, 9, 17), numbers little-endian. Error, relative:
// - reduction: all 1600 bits of 2/pi (x * error below 2^-1537, so 2^-1468 of t; bits below
//   2^-1664 of the fraction dropped), t cut to 64n bits and pi/2 to 64n (2^-(64n-1) each),
//   the product's floor: y within 2^-(64n-3);
// - series: term k = floor(floor(term * z) / d_k), d_k >= 2, so each term is off by at most
//   5 units of 2^-64n given a z off by one; the sum of fewer than 120 terms within 2^10 units,
//   and of 0.7 or more: 2^-(64n-11) with y;
// hence the test allows 2^-(64n-16). Each pass fails only where the exact value lies within
// that of a midpoint, and none is one: sin and cos of a nonzero rational are irrational.
constexpr int maxWords = 17;
constexpr int fractionWords = twoOverPiWords + 1;

// out = a * b, all of the product's na + nb words.
void MulFull(const uint64_t* a, int na, const uint64_t* b, int nb, uint64_t* out) {
  for (int i = 0; i < na + nb; ++i) out[i] = 0;
  for (int i = 0; i < na; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < nb; ++j) {
      const PcWide p = static_cast<PcWide>(a[i]) * b[j] + out[i + j] + carry;
      out[i + j] = static_cast<uint64_t>(p);
      carry = static_cast<uint64_t>(p >> 64);
    }
    out[i + nb] = carry;
  }
}

int LeadingBit(const uint64_t* v, int n) {  // -1 for zero
  for (int i = n - 1; i >= 0; --i) {
    if (v[i] != 0) return 64 * i + 63 - std::countl_zero(v[i]);
  }
  return -1;
}

bool BitAt(const uint64_t* v, int pos) { return pos >= 0 && ((v[pos / 64] >> (pos % 64)) & 1) != 0; }

// Rounds v * 2^exponent (n words), known within 2^-precision of the exact value, unless a
// midpoint may lie between them (or force). Decided, the value is no tie: the sticky bit is set.
bool RoundIfDecided(const uint64_t* v, int n, int32_t exponent, int precision, bool negative, bool force,
                    Extended& out) {
  const int p = LeadingBit(v, n);
  const bool half = BitAt(v, p - 64);
  for (int bit = p - 65; !force; --bit) {
    if (bit < p + 1 - precision) return false;  // 10...0 or 01...1 down to the error's size
    if (BitAt(v, bit) == half) break;
  }
  const PcWide sig = (static_cast<PcWide>(BitsAt(v, n, p - 63)) << 64) | (half ? PcWide{1} << 63 : 0) | 1;
  out = Extended::Round(negative, exponent + p, sig);
  return true;
}

struct WideReduced {
  unsigned quadrant;
  bool negative;
  uint64_t y[maxWords];  // |t| * pi/2 = y * 2^yExponent, bit 64n-1 or 64n-2 of y set
  int32_t yExponent;
};

WideReduced ReduceWide(uint64_t m, int32_t e, int n) {
  uint64_t r[fractionWords];
  uint64_t pattern[twoOverPiWords];
  for (int i = 0; i < twoOverPiWords; ++i) pattern[i] = twoOverPi[twoOverPiWords - 1 - i];
  MulFull(&m, 1, pattern, twoOverPiWords, r);
  const int point = 64 * twoOverPiWords - (e - 63);
  WideReduced out{};
  out.quadrant = static_cast<unsigned>(BitsAt(r, fractionWords, point)) & 3u;
  uint64_t f[fractionWords];  // the whole fraction: f * 2^-(64 * fractionWords)
  for (int i = 0; i < fractionWords; ++i) f[i] = BitsAt(r, fractionWords, point - 64 * (fractionWords - i));
  if (f[fractionWords - 1] >> 63) {
    ++out.quadrant;
    out.negative = true;
    unsigned carry = 1;
    for (int i = 0; i < fractionWords; ++i) {
      f[i] = ~f[i] + carry;
      carry = carry && f[i] == 0;
    }
  }
  const int bottom = LeadingBit(f, fractionWords) + 1 - 64 * n;  // lowest bit of the n kept
  uint64_t fn[maxWords] = {}, product[2 * maxWords];
  for (int i = 0; i < n; ++i) fn[i] = BitsAt(f, fractionWords, bottom + 64 * i);
  uint64_t pi[maxWords] = {};
  for (int i = 0; i < n; ++i) pi[i] = halfPiBits[n - 1 - i];  // pi/2 * 2^(64n-1)
  MulFull(fn, n, pi, n, product);
  for (int i = 0; i < n; ++i) out.y[i] = product[n + i];
  out.yExponent = bottom - 64 * fractionWords + 1;
  return out;
}

bool IsZero(const uint64_t* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (v[i] != 0) return false;
  }
  return true;
}

// sin y / y (first 3) or cos y (first 2) as n fraction words and one integer word.
void SeriesWide(const WideReduced& a, int n, int first, uint64_t* sum) {
  uint64_t square[2 * maxWords], z[maxWords], term[maxWords + 1], product[2 * maxWords + 1];
  MulFull(a.y, n, a.y, n, square);
  const int shift = -(2 * a.yExponent + 64 * n);  // y^2 * 2^(64n) = square * 2^-shift
  for (int i = 0; i < n; ++i) z[i] = BitsAt(square, 2 * n, shift + 64 * i);
  for (int i = 0; i <= n; ++i) sum[i] = term[i] = i == n ? 1 : 0;
  for (int k = 1;; ++k) {
    MulFull(term, n + 1, z, n, product);
    const uint64_t d = static_cast<uint64_t>(2 * k + first - 3) * static_cast<uint64_t>(2 * k + first - 2);
    uint64_t rest = 0;
    for (int i = n; i >= 0; --i) term[i] = TargetDivide128(rest, product[n + i], d, rest);
    if (IsZero(term, n + 1)) return;
    uint64_t carry = 0;
    for (int i = 0; i <= n; ++i) {
      if (k & 1) {
        const uint64_t t = sum[i] - term[i] - carry;
        carry = (sum[i] < term[i] + carry) || (carry && term[i] == ~uint64_t{0});
        sum[i] = t;
      } else {
        const PcWide t = static_cast<PcWide>(sum[i]) + term[i] + carry;
        sum[i] = static_cast<uint64_t>(t);
        carry = static_cast<uint64_t>(t >> 64);
      }
    }
  }
}

// The trig function of x = m * 2^(e - 63) computed in n words; false when still undecided.
bool EvaluateWide(uint64_t m, int32_t e, bool cosine, bool xNegative, int n, bool force, Extended& out) {
  const WideReduced a = ReduceWide(m, e, n);
  const unsigned q = (a.quadrant + (cosine ? 1u : 0u)) & 3u;
  const bool flip = q >= 2;
  uint64_t sum[maxWords + 1], product[2 * maxWords + 1];
  const int precision = 64 * n - 16;
  if (q == 0 || q == 2) {
    const bool sinNegative = a.negative != flip;
    SeriesWide(a, n, 3, sum);
    MulFull(a.y, n, sum, n + 1, product);
    return RoundIfDecided(product, 2 * n + 1, a.yExponent - 64 * n, precision,
                          cosine ? sinNegative : sinNegative != xNegative, force, out);
  }
  SeriesWide(a, n, 2, sum);
  return RoundIfDecided(sum, n + 1, -64 * n, precision, cosine ? flip : flip != xNegative, force, out);
}

// Out of line: the fast pass stays small where it is called.
[[gnu::noinline, gnu::cold]] Extended Precise(uint64_t m, int32_t e, bool cosine, bool negative) {
  Extended out;
  for (const int n : {5, 9}) {
    if (EvaluateWide(m, e, cosine, negative, n, false, out)) return out;
  }
  EvaluateWide(m, e, cosine, negative, maxWords, true, out);  // rounded even if still open
  return out;
}

// ---- Both -------------------------------------------------------------------------------

// Angles of magnitude 2^63 or more, infinities and NaNs: the FPU takes none of them.
constexpr Extended noAngle = ExtendedFromBits(0xC000000000000000ull, 0x7FFF);

Extended Evaluate(Extended x, bool cosine) {
  const bool negative = (x.signExponent & 0x8000) != 0;
  const int32_t field = x.signExponent & 0x7FFF;
  const bool integerBit = (x.significand >> 63) != 0;
  if (field == 0x7FFF || (field != 0 && !integerBit) || field - 16383 >= 63) return noAngle;
  const int32_t e = field - 16383;
  // |x| < 2^-32: x^3/6 lies below a quarter of x's ulp, x^2/2 below half of 1's ulp under 1.
  if (field == 0 || e <= -33) return cosine ? Extended(1) : x;
  const Reduced a = Reduce(x.significand, e);
  // sin(q pi/2 + y) and cos(q pi/2 + y) by quadrant: sin y, cos y, -sin y, -cos y in turn.
  const unsigned q = (a.quadrant + (cosine ? 1u : 0u)) & 3u;
  const bool flip = q >= 2;
  Extended out;
  if (q == 0 || q == 2) {
    const bool sinNegative = a.negative != flip;
    if (SinOfReduced(a, cosine ? sinNegative : sinNegative != negative, out)) return out;
  } else if (CosOfReduced(a, cosine ? flip : flip != negative, out)) {
    return out;
  }
  return Precise(x.significand, e, cosine, negative);
}

}  // namespace

bool ExtendedTrigPass(Extended x, bool cosine, int words, Extended& out) {
  const int32_t field = x.signExponent & 0x7FFF, e = field - 16383;
  if ((words != 5 && words != 9 && words != maxWords) || (x.significand >> 63) == 0 || e < -32 || e >= 63) return false;
  return EvaluateWide(x.significand, e, cosine, (x.signExponent & 0x8000) != 0, words, false, out);
}

Extended ExtendedSine(Extended x) { return Evaluate(x, false); }
Extended ExtendedCosine(Extended x) { return Evaluate(x, true); }
