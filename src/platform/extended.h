// Extended: the x87 80-bit format and its arithmetic in software (sign, 15-bit exponent,
// 64-bit significand with explicit integer bit; round to nearest even, exceptions masked).
// A drop-in for long double in the show's expressions; knows nothing of the show.
#pragma once

#include <bit>
#include <cassert>
#include <cfloat>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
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
  // Refused: a long double literal is rounded twice where long double has 113 bits. Constants
  // are written 0.12_ext (or 0.12_real): parsed exactly at compile time, rounded once.
  Extended(long double v) = delete;

  explicit operator double() const;  // nearest even, to double's denormals and infinity
  explicit operator float() const;
  // Nonzero, as the FPU compares with zero: NaNs, denormals and any fraction are true.
  explicit operator bool() const { return !(*this == Extended(0)); }
  // Toward zero, as a cast, with what the FPU's stores give (and both compilers emit):
  // signed 16, 32, 64 bits outside their range, infinities and NaNs give the type's minimum
  // (the integer indefinite); unsigned 16 and 32 bits, the low bits of the signed conversion
  // one size wider; unsigned 64 bits only from -1 < x < 2^64 (compilers differ beyond:
  // checked in debug builds). No 8-bit store exists.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  explicit operator T() const {
    static_assert(sizeof(T) >= 2, "the FPU stores integers of 16, 32 or 64 bits");
    if constexpr (std::is_signed_v<T>) {
      const int64_t v = ExtendedToInt64(*this);
      if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::min();
      return static_cast<T>(v);
    } else if constexpr (sizeof(T) < 8) {
      using Wider = std::conditional_t<sizeof(T) == 2, int32_t, int64_t>;
      return static_cast<T>(static_cast<Wider>(*this));
    } else {
      assert(FitsUint64(*this) && "Extended to a 64-bit unsigned integer out of its range");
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
  static bool FitsUint64(Extended x);  // -1 < x < 2^64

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

namespace extended_detail {
// A result back from out of line, copied field by field: returned as it is, it would share its
// memory with the inline path's result, which then goes through memory too (in WebAssembly).
constexpr Extended Unshared(Extended x) {
  const uint64_t significand = x.significand;
  const uint16_t signExponent = x.signExponent;
  return ExtendedFromBits(significand, signExponent);
}
}  // namespace extended_detail

Extended ExtendedSquareRoot(Extended x);             // correctly rounded; negative: indefinite
Extended ExtendedSine(Extended x);  // correctly rounded (trig.cpp: how) for |x| < 2^63; else a NaN
Extended ExtendedCosine(Extended x);
// One precise pass of either alone, in 5, 9 or 17 words, for the checks: false where its
// rounding test leaves the result open, or for |x| outside 2^-32 .. 2^63.
bool ExtendedTrigPass(Extended x, bool cosine, int words, Extended& out);
bool IsNaN(Extended x);
Extended Abs(Extended x);

namespace extended_detail {
// Round's rare exponents, out of line so that its common case stays small where it inlines.
[[gnu::noinline]] constexpr Extended RoundRare(uint16_t sign, int32_t biased, PcWide sig) {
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
}  // namespace extended_detail

[[gnu::always_inline]] constexpr Extended Extended::Round(bool negative, int32_t exponent, PcWide sig) {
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
  return extended_detail::Unshared(extended_detail::RoundRare(sign, biased, sig));
}

// Decimal literals: the digits as a wide integer, times or divided by the power of ten, then
// one rounding, all in integers at compile time: the same bits on every target.
namespace extended_literal {
void OutOfReach();  // not constexpr: a literal the parser refuses does not compile

struct Wide {  // little-endian, 2048 bits
  uint64_t w[32] = {};
};

constexpr int BitLength(const Wide& a) {
  for (int i = 31; i >= 0; --i) {
    if (a.w[i] != 0) return 64 * i + 64 - std::countl_zero(a.w[i]);
  }
  return 0;
}

constexpr void MulAdd(Wide& a, uint64_t k, uint64_t add) {
  uint64_t carry = add;
  for (uint64_t& word : a.w) {
    const PcWide p = static_cast<PcWide>(word) * k + carry;
    word = static_cast<uint64_t>(p);
    carry = static_cast<uint64_t>(p >> 64);
  }
  if (carry != 0) OutOfReach();
}

constexpr Wide ShiftLeft(const Wide& a, int by) {
  if (BitLength(a) + by > 2048) OutOfReach();
  Wide r;
  for (int i = 31; i >= 0; --i) {
    const int from = i - by / 64, offset = by % 64;
    const uint64_t high = from >= 0 ? a.w[from] : 0, low = from >= 1 ? a.w[from - 1] : 0;
    r.w[i] = offset == 0 ? high : (high << offset) | (low >> (64 - offset));
  }
  return r;
}

constexpr bool NotBelow(const Wide& a, const Wide& b) {  // a >= b
  for (int i = 31; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
  }
  return true;
}

constexpr void Subtract(Wide& a, const Wide& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 32; ++i) {
    const uint64_t d = a.w[i] - b.w[i] - borrow;
    borrow = (a.w[i] < b.w[i] || (borrow != 0 && a.w[i] == b.w[i])) ? 1 : 0;
    a.w[i] = d;
  }
}

constexpr bool Zero(const Wide& a) { return BitLength(a) == 0; }

// The 128 bits of a below bit `top` (exclusive), the last one sticky for anything lower.
constexpr PcWide Top128(const Wide& a, int top) {
  PcWide sig = 0;
  bool sticky = false;
  for (int bit = top - 1; bit >= 0; --bit) {
    const bool set = ((a.w[bit / 64] >> (bit % 64)) & 1) != 0;
    if (top - 1 - bit < 128) sig |= static_cast<PcWide>(set) << (127 - (top - 1 - bit));
    else sticky = sticky || set;
  }
  return sig | (sticky ? 1 : 0);
}

// Digits, an optional point and an optional exponent: up to 100 significant digits, powers of
// ten up to 10^400 either way.
consteval Extended Parse(const char* text) {
  Wide digits;
  int power = 0, count = 0, i = 0;
  bool point = false;
  for (; text[i] != '\0' && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '\'') continue;
    if (text[i] == '.') {
      if (point) OutOfReach();
      point = true;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') OutOfReach();
    if (count > 0 || text[i] != '0') MulAdd(digits, 10, static_cast<uint64_t>(text[i] - '0')), ++count;
    if (point) --power;
  }
  if (text[i] != '\0') {
    bool negative = text[++i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    int e = 0;
    for (; text[i] != '\0'; ++i) {
      if (text[i] < '0' || text[i] > '9' || e > 10000) OutOfReach();
      e = 10 * e + (text[i] - '0');
    }
    power += negative ? -e : e;
  }
  if (count > 100 || power > 400 || power < -400) OutOfReach();
  if (count == 0) return Extended(0);
  Wide ten;
  ten.w[0] = 1;
  for (int k = 0; k < (power < 0 ? -power : power); ++k) MulAdd(ten, 10, 0);
  if (power >= 0) {  // an integer: its leading 128 bits and a sticky one
    Wide n;
    for (int k = 0; k < 32; ++k) n.w[k] = digits.w[k];
    for (int k = 0; k < power; ++k) MulAdd(n, 10, 0);
    const int length = BitLength(n);
    return Extended::Round(false, length - 1, Top128(n, length));
  }
  // digits * 2^s / 10^-power: a quotient of 66 to 68 bits, the remainder as the sticky bit
  int s = BitLength(ten) + 67 - BitLength(digits);
  if (s < 0) s = 0;
  Wide rest = ShiftLeft(digits, s);
  PcWide q = 0;
  for (int bit = 67; bit >= 0; --bit) {
    const Wide part = ShiftLeft(ten, bit);
    if (NotBelow(rest, part)) Subtract(rest, part), q |= PcWide{1} << bit;
  }
  const int length = 128 - (static_cast<uint64_t>(q >> 64) != 0 ? std::countl_zero(static_cast<uint64_t>(q >> 64))
                                                                  : 64 + std::countl_zero(static_cast<uint64_t>(q)));
  return Extended::Round(false, length - 1 - s, (q << (128 - length)) | (Zero(rest) ? 0 : 1));
}
}  // namespace extended_literal

// 0.12_ext: the Extended nearest to the decimal (see Parse for what it takes).
template <char... text>
consteval Extended operator""_ext() {
  constexpr char digits[] = {text..., '\0'};
  return extended_literal::Parse(digits);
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

// Wide operands, specials and rare exponents: out of line in extended.cpp. Operands come as
// their two fields: WebAssembly passes a struct through memory, even where it is not taken.
Extended ExtendedAddSpecial(uint64_t aSignificand, uint32_t aSignExponent, uint64_t bSignificand,
                            uint32_t bSignExponent, bool subtract);
Extended ExtendedMulSpecial(uint64_t aSignificand, uint32_t aSignExponent, uint64_t bSignificand,
                            uint32_t bSignExponent);
Extended ExtendedDivSpecial(uint64_t aSignificand, uint32_t aSignExponent, uint64_t bSignificand,
                            uint32_t bSignExponent);
Extended ExtendedFromDoubleSpecial(double v);
double ExtendedToDoubleSpecial(uint64_t significand, uint32_t signExponent);

// The common case inline: both operands normal, results of ordinary size (the show makes
// hundreds of millions of these operations a run).
namespace extended_detail {
constexpr bool Normal(Extended x) {
  return static_cast<uint32_t>((x.signExponent & extendedMaxExponent) - 1) < extendedMaxExponent - 1u &&
         (x.significand >> 63) != 0;
}

constexpr bool IsZero(Extended x) { return (x.signExponent & extendedMaxExponent) == 0 && x.significand == 0; }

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
[[gnu::always_inline]] inline Extended SubtractNarrow(Extended a, Extended b, int32_t field, int32_t d) {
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

[[gnu::always_inline]] inline Extended AddNormal(Extended a, Extended b) {
  const int32_t fa = a.signExponent & extendedMaxExponent, fb = b.signExponent & extendedMaxExponent;
  if (fa < fb || (fa == fb && a.significand < b.significand)) {
    const Extended t = a;
    a = b;
    b = t;
  }
  const int32_t field = a.signExponent & extendedMaxExponent;
  const int32_t d = field - (b.signExponent & extendedMaxExponent);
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
  // The same sum in wide integers.
  return Unshared(ExtendedAddSpecial(a.significand, a.signExponent, b.significand, b.signExponent, false));
}
}  // namespace extended_detail

// Zero operands are common enough (sparse matrices) to be taken here: exact, no rounding.
inline Extended operator+(Extended a, Extended b) {
  if (extended_detail::Normal(a) && extended_detail::Normal(b)) [[likely]] return extended_detail::AddNormal(a, b);
  if (extended_detail::Normal(a) && extended_detail::IsZero(b)) return a;
  if (extended_detail::IsZero(a) && extended_detail::Normal(b)) return b;
  return extended_detail::Unshared(ExtendedAddSpecial(a.significand, a.signExponent, b.significand, b.signExponent, false));
}

inline Extended operator-(Extended a, Extended b) {
  if (extended_detail::Normal(a) && extended_detail::Normal(b)) [[likely]] {
    b.signExponent ^= 0x8000;
    return extended_detail::AddNormal(a, b);
  }
  if (extended_detail::Normal(a) && extended_detail::IsZero(b)) return a;
  if (extended_detail::IsZero(a) && extended_detail::Normal(b)) return -b;
  return extended_detail::Unshared(ExtendedAddSpecial(a.significand, a.signExponent, b.significand, b.signExponent, true));
}

inline Extended operator*(Extended a, Extended b) {
  if (extended_detail::Normal(a) && extended_detail::Normal(b)) [[likely]] {
    const bool negative = ((a.signExponent ^ b.signExponent) & 0x8000) != 0;
    const int32_t e = (a.signExponent & extendedMaxExponent) + (b.signExponent & extendedMaxExponent) - 2 * 16383;
    const PcWide product = TargetMultiply64(a.significand, b.significand);  // bit 127 or 126 leads
    if (product >> 127) return Extended::Round(negative, e + 1, product);
    return Extended::Round(negative, e, product << 1);
  }
  if ((extended_detail::IsZero(a) && extended_detail::Normal(b)) || (extended_detail::Normal(a) && extended_detail::IsZero(b)))
    return ExtendedFromBits(0, (a.signExponent ^ b.signExponent) & 0x8000);
  return extended_detail::Unshared(ExtendedMulSpecial(a.significand, a.signExponent, b.significand, b.signExponent));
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
  return extended_detail::Unshared(ExtendedDivSpecial(a.significand, a.signExponent, b.significand, b.signExponent));
}

// a / 3, the same bits as the division, without one: 3's significand is 3 * 2^62, so the
// quotient's 64 bits are 4a/3 or 2a/3 and the remainder is known from a's residue mod 3.
[[gnu::always_inline]] inline Extended ExtendedDivideByThree(Extended a) {
  if (!extended_detail::Normal(a)) [[unlikely]] return a / Extended(3);
  const uint64_t m = a.significand;
  uint64_t fold = (m >> 32) + static_cast<uint32_t>(m);  // 2^32 = 1 mod 3; below 2^33
  fold = (fold >> 32) + static_cast<uint32_t>(fold);      // below 2^32
  const auto t = static_cast<uint32_t>(fold) % 3;         // m mod 3
  const uint64_t k = (m - t) * 0xAAAAAAAAAAAAAAABull;     // m / 3: exact, by the inverse of 3
  const bool shifted = m < 0xC000000000000000ull;
  // Quotient and remainder (in units of 2^62, 0..2) of 4m/3 below 3 * 2^62, else of 2m/3.
  const uint64_t q = shifted ? 4 * k + t : 2 * k + (t == 2);
  const uint32_t j = shifted ? t : (2 * t) % 3;
  const uint64_t low = j == 0 ? 0 : j == 1 ? 1 : extendedIntegerBit | 1;  // half and sticky
  const int32_t e = (a.signExponent & extendedMaxExponent) - (16383 + 1) - (shifted ? 1 : 0);
  return Extended::Round((a.signExponent & 0x8000) != 0, e, (static_cast<PcWide>(q) << 64) | low);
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
  return ExtendedToDoubleSpecial(significand, signExponent);
}
