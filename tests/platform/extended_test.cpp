// The software extended type: hand-picked hard cases of each operation with the FPU's
// answers as bits (the same table checks the FPU itself where there is one), the show's
// literals, sine and cosine against correctly rounded values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/extended.h"
#include "platform/runtime.h"
#include "platform/extended_cases.h"

namespace {
struct Bits {
  uint16_t se;
  uint64_t m;
};
Extended Of(Bits b) { return ExtendedFromBits(b.m, b.se); }
::testing::AssertionResult SameBits(Extended got, Bits want) {
  if (got.signExponent == want.se && got.significand == want.m) return ::testing::AssertionSuccess();
  char text[96];
  std::snprintf(text, sizeof text, "got %04X:%016llX, want %04X:%016llX", got.signExponent,
                static_cast<unsigned long long>(got.significand), want.se, static_cast<unsigned long long>(want.m));
  return ::testing::AssertionFailure() << text;
}

Extended Apply(char op, Extended a, Extended b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    default: return ExtendedSquareRoot(a);
  }
}

#if TAVO_X87_LONG_DOUBLE
__attribute__((noinline)) long double Native(char op, long double a, long double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    default: return std::sqrt(a);
  }
}
Extended FromNative(long double v) {
  Extended e;
  X87Bits(v, e.significand, e.signExponent);
  return e;
}
#endif

const struct {
  char op;  // + - * / or s (square root of a)
  Bits a, b, result;
} arithmeticCases[] = {
      {'+', {0x3FFF, 0x8000000000000000ull}, {0x3FBF, 0x8000000000000000ull}, {0x3FFF, 0x8000000000000000ull}},  // 1 + 2^-64: a tie, stays even
      {'+', {0x3FFF, 0x8000000000000001ull}, {0x3FBF, 0x8000000000000000ull}, {0x3FFF, 0x8000000000000002ull}},  // (1 + 2^-63) + 2^-64: a tie, rounds up to even
      {'+', {0x3FFF, 0x8000000000000000ull}, {0x3FBF, 0x8000000000000001ull}, {0x3FFF, 0x8000000000000001ull}},  // just above the tie: up
      {'+', {0x7FFE, 0xFFFFFFFFFFFFFFFFull}, {0x7FBE, 0x8000000000000000ull}, {0x7FFF, 0x8000000000000000ull}},  // largest + half an ulp: a tie to infinity
      {'+', {0x7FFE, 0xFFFFFFFFFFFFFFFFull}, {0x7FBD, 0xFFFFFFFFFFFFFFFFull}, {0x7FFE, 0xFFFFFFFFFFFFFFFFull}},  // largest + under half an ulp: stays
      {'+', {0x7FFF, 0x8000000000000000ull}, {0xFFFF, 0x8000000000000000ull}, {0xFFFF, 0xC000000000000000ull}},  // inf + -inf: the indefinite
      {'+', {0x8000, 0x0000000000000000ull}, {0x8000, 0x0000000000000000ull}, {0x8000, 0x0000000000000000ull}},  // -0 + -0 = -0
      {'+', {0x0000, 0x0000000000000000ull}, {0x8000, 0x0000000000000000ull}, {0x0000, 0x0000000000000000ull}},  // 0 + -0 = +0
      {'+', {0x3FFF, 0xC000000000000001ull}, {0xBFFF, 0xC000000000000001ull}, {0x0000, 0x0000000000000000ull}},  // x + -x = +0
      {'+', {0x0000, 0x0000000000000001ull}, {0x0000, 0x0000000000000001ull}, {0x0000, 0x0000000000000002ull}},  // denormals add exactly
      {'+', {0x0000, 0x7FFFFFFFFFFFFFFFull}, {0x0000, 0x0000000000000001ull}, {0x0001, 0x8000000000000000ull}},  // denormal sum reaches the smallest normal
      {'+', {0x7FFF, 0xC000000000000005ull}, {0x7FFF, 0x8000000000000009ull}, {0x7FFF, 0xC000000000000005ull}},  // quiet NaN beats a signalling one
      {'+', {0x7FFF, 0x8000000000000009ull}, {0x3FFF, 0x8000000000000000ull}, {0x7FFF, 0xC000000000000009ull}},  // a signalling NaN comes back quiet
      {'+', {0x7FFF, 0xC000000000000005ull}, {0xFFFF, 0xC000000000000009ull}, {0xFFFF, 0xC000000000000009ull}},  // two quiet NaNs: the larger significand
      {'+', {0xFFFF, 0xC000000000000005ull}, {0x7FFF, 0xC000000000000005ull}, {0x7FFF, 0xC000000000000005ull}},  // equal significands: the positive one
      {'+', {0x3FFF, 0x4000000000000000ull}, {0x3FFF, 0x8000000000000000ull}, {0xFFFF, 0xC000000000000000ull}},  // an unnormal: the indefinite
      {'+', {0x0000, 0x8000000000000000ull}, {0x0000, 0x0000000000000000ull}, {0x0001, 0x8000000000000000ull}},  // a pseudo-denormal counts as the smallest normal
      {'-', {0x3FFF, 0x8000000000000001ull}, {0x3FFF, 0x8000000000000000ull}, {0x3FC0, 0x8000000000000000ull}},  // (1 + 2^-63) - 1: exact
      {'-', {0x4000, 0x8000000000000000ull}, {0x3FBD, 0xC000000000000000ull}, {0x4000, 0x8000000000000000ull}},  // 2 - 3*2^-66: cancellation with a sticky bit
      {'-', {0x3FFF, 0x8000000000000000ull}, {0x3FFE, 0xFFFFFFFFFFFFFFFFull}, {0x3FBF, 0x8000000000000000ull}},  // 1 - (1 - 2^-64) = 2^-64
      {'-', {0x7FFF, 0xC000000000000005ull}, {0x7FFF, 0xC000000000000005ull}, {0x7FFF, 0xC000000000000005ull}},  // NaN - NaN keeps the NaN
      {'*', {0x0001, 0x8000000000000000ull}, {0x3FFE, 0x8000000000000000ull}, {0x0000, 0x4000000000000000ull}},  // smallest normal / 2: an exact denormal
      {'*', {0x0001, 0x8000000000000000ull}, {0x3FFE, 0xFFFFFFFFFFFFFFFFull}, {0x0001, 0x8000000000000000ull}},  // smallest normal * (1 - 2^-64): rounds back up to it
      {'*', {0x0001, 0xC000000000000000ull}, {0x3FC0, 0x8000000000000000ull}, {0x0000, 0x0000000000000002ull}},  // a denormal tie: to even
      {'*', {0x7FFE, 0x8000000000000000ull}, {0x4000, 0x8000000000000000ull}, {0x7FFF, 0x8000000000000000ull}},  // overflow to infinity
      {'*', {0x0000, 0x0000000000000000ull}, {0x7FFF, 0x8000000000000000ull}, {0xFFFF, 0xC000000000000000ull}},  // 0 * inf: the indefinite
      {'*', {0x8000, 0x0000000000000000ull}, {0x4001, 0xA000000000000000ull}, {0x8000, 0x0000000000000000ull}},  // -0 * 5 = -0
      {'*', {0x3FFF, 0xFFFFFFFFFFFFFFFFull}, {0x3FFF, 0xFFFFFFFFFFFFFFFFull}, {0x4000, 0xFFFFFFFFFFFFFFFEull}},  // (2 - 2^-63)^2: rounding carries into the exponent
      {'*', {0x0000, 0x0000000000000001ull}, {0x3FFE, 0x8000000000000000ull}, {0x0000, 0x0000000000000000ull}},  // smallest denormal / 2: a tie to zero
      {'*', {0x0000, 0x0000000000000001ull}, {0x3FFE, 0xC000000000000000ull}, {0x0000, 0x0000000000000001ull}},  // smallest denormal * 0.75: up to it
      {'/', {0x3FFF, 0x8000000000000000ull}, {0x4000, 0xC000000000000000ull}, {0x3FFD, 0xAAAAAAAAAAAAAAABull}},  // 1 / 3
      {'/', {0x3FFF, 0x8000000000000000ull}, {0x0000, 0x0000000000000000ull}, {0x7FFF, 0x8000000000000000ull}},  // 1 / 0 = inf
      {'/', {0xBFFF, 0x8000000000000000ull}, {0x0000, 0x0000000000000000ull}, {0xFFFF, 0x8000000000000000ull}},  // -1 / 0 = -inf
      {'/', {0x0000, 0x0000000000000000ull}, {0x0000, 0x0000000000000000ull}, {0xFFFF, 0xC000000000000000ull}},  // 0 / 0: the indefinite
      {'/', {0x7FFF, 0x8000000000000000ull}, {0x7FFF, 0x8000000000000000ull}, {0xFFFF, 0xC000000000000000ull}},  // inf / inf: the indefinite
      {'/', {0x3FFF, 0x8000000000000000ull}, {0xFFFF, 0x8000000000000000ull}, {0x8000, 0x0000000000000000ull}},  // 1 / -inf = -0
      {'/', {0x0000, 0x0000000000000003ull}, {0x4000, 0x8000000000000000ull}, {0x0000, 0x0000000000000002ull}},  // denormal / 2: a tie to even
      {'/', {0x3FFF, 0xFFFFFFFFFFFFFFFFull}, {0x3FFF, 0x8000000000000001ull}, {0x3FFF, 0xFFFFFFFFFFFFFFFDull}},  // quotient just under 2
      {'/', {0x7FFE, 0xFFFFFFFFFFFFFFFFull}, {0x3FFE, 0x8000000000000000ull}, {0x7FFF, 0x8000000000000000ull}},  // largest / 0.5: overflow
      {'s', {0x4000, 0x8000000000000000ull}, {0x0000, 0x0000000000000000ull}, {0x3FFF, 0xB504F333F9DE6484ull}},  // sqrt 2
      {'s', {0xBFFF, 0x8000000000000000ull}, {0x0000, 0x0000000000000000ull}, {0xFFFF, 0xC000000000000000ull}},  // sqrt -1: the indefinite
      {'s', {0x8000, 0x0000000000000000ull}, {0x0000, 0x0000000000000000ull}, {0x8000, 0x0000000000000000ull}},  // sqrt -0 = -0
      {'s', {0x0000, 0x0000000000000001ull}, {0x0000, 0x0000000000000000ull}, {0x1FE0, 0xB504F333F9DE6484ull}},  // sqrt of the smallest denormal
      {'s', {0x7FFE, 0xFFFFFFFFFFFFFFFFull}, {0x0000, 0x0000000000000000ull}, {0x5FFE, 0xFFFFFFFFFFFFFFFFull}},  // sqrt of the largest
      {'s', {0x3FFE, 0xFFFFFFFFFFFFFFFFull}, {0x0000, 0x0000000000000000ull}, {0x3FFE, 0xFFFFFFFFFFFFFFFFull}},  // sqrt(1 - 2^-64)
      {'s', {0xFFFF, 0x8000000000000000ull}, {0x0000, 0x0000000000000000ull}, {0xFFFF, 0xC000000000000000ull}},  // sqrt -inf: the indefinite
      {'s', {0x7FFF, 0x8000000000000001ull}, {0x0000, 0x0000000000000000ull}, {0x7FFF, 0xC000000000000001ull}},  // sqrt of a signalling NaN: quiet
};

const struct {
  Bits x;
  uint64_t result;  // double's bits
} toDoubleCases[] = {
      {{0x3FFF, 0x8000000000000400ull}, 0x3FF0000000000000ull},  // 1 + 2^-53: a tie, stays 1
      {{0x3FFF, 0x8000000000000C00ull}, 0x3FF0000000000002ull},  // 1 + 3*2^-53: up
      {{0x3FFF, 0x8000000000000401ull}, 0x3FF0000000000001ull},  // just above the tie
      {{0x43FE, 0xFFFFFFFFFFFFFFFFull}, 0x7FF0000000000000ull},  // beyond the largest double: inf
      {{0x3C00, 0xC000000000000000ull}, 0x000C000000000000ull},  // a double denormal: exact
      {{0x3BCC, 0x8000000000000000ull}, 0x0000000000000000ull},  // half the smallest double denormal: a tie to 0
      {{0x3BCC, 0x8000000000000001ull}, 0x0000000000000001ull},  // just above it: the smallest denormal
      {{0x3C00, 0xFFFFFFFFFFFFFFFFull}, 0x0010000000000000ull},  // rounds up to the smallest normal double
      {{0xFFFF, 0xC000000000000ABCull}, 0xFFF8000000000001ull},  // a NaN keeps its sign and top bits
      {{0x7FFF, 0x8000000000000800ull}, 0x7FF8000000000001ull},  // a signalling NaN comes back quiet
};
}  // namespace

TEST(Extended, HardCasesGiveTheFpuBits) {
  for (const auto& c : arithmeticCases) {
    EXPECT_TRUE(SameBits(Apply(c.op, Of(c.a), Of(c.b)), c.result))
        << c.op << " " << std::hex << c.a.se << ":" << c.a.m << ", " << c.b.se << ":" << c.b.m;
#if TAVO_X87_LONG_DOUBLE  // the table is the FPU's own answer
    const long double n = Native(c.op, X87FromBits(c.a.m, c.a.se), X87FromBits(c.b.m, c.b.se));
    EXPECT_TRUE(SameBits(FromNative(n), c.result)) << "FPU: " << c.op << " " << std::hex << c.a.se << ":" << c.a.m;
#endif
  }
}

TEST(Extended, ToDoubleRoundsToNearestEvenIntoDenormalsAndInfinity) {
  for (const auto& c : toDoubleCases) {
    const double d = static_cast<double>(Of(c.x));
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    EXPECT_EQ(bits, c.result) << std::hex << c.x.se << ":" << c.x.m;
    // and back: exact, a NaN quiet
    const Extended back(d);
    EXPECT_EQ(static_cast<double>(back) == d || std::isnan(d), true);
  }
}

TEST(Extended, ComparisonsAreQuietAndZerosEqual) {
  const Extended nan = ExtendedIndefinite(), one = 1, minusZero = -Extended(0);
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < one || nan > one || nan <= one || nan >= one);
  EXPECT_TRUE(minusZero == Extended(0));
  EXPECT_FALSE(minusZero < Extended(0));
  const Extended denormal = ExtendedFromBits(1, 0), pseudo = ExtendedFromBits(extendedIntegerBit, 0);
  EXPECT_TRUE(Extended(0) < denormal && denormal < pseudo);
  EXPECT_TRUE(pseudo == ExtendedFromBits(extendedIntegerBit, 1));  // same value, other encoding
  EXPECT_TRUE(-Extended(3) < -Extended(2) && Extended(-1) < Extended(1));
}

TEST(Extended, IntegersConvertExactlyAndCastsTruncate) {
  EXPECT_TRUE(SameBits(Extended(INT64_MIN), {0xC03E, extendedIntegerBit}));
  EXPECT_TRUE(SameBits(Extended(UINT64_MAX), {0x403E, ~uint64_t{0}}));
  EXPECT_TRUE(SameBits(Extended(-3), {0xC000, 0xC000000000000000ull}));
  EXPECT_EQ(static_cast<unsigned long long>(Extended(99) / 10), 9u);
  EXPECT_EQ(static_cast<long long>(-Extended(7) / 2), -3);
  EXPECT_EQ(static_cast<long long>(ExtendedIndefinite()), INT64_MIN);
}

#if TAVO_X87_LONG_DOUBLE
template <class T>
__attribute__((noinline)) T NativeCast(long double v) {
  return static_cast<T>(v);
}
#endif

TEST(Extended, ConversionsToIntegersAndBoolGiveTheFpusResults) {
  for (const auto& c : conversionCases) {
    EXPECT_EQ(static_cast<int16_t>(c.x), c.i16) << static_cast<double>(c.x);
    EXPECT_EQ(static_cast<int32_t>(c.x), c.i32) << static_cast<double>(c.x);
    EXPECT_EQ(static_cast<int64_t>(c.x), c.i64) << static_cast<double>(c.x);
    EXPECT_EQ(static_cast<uint16_t>(c.x), c.u16) << static_cast<double>(c.x);
    EXPECT_EQ(static_cast<uint32_t>(c.x), c.u32) << static_cast<double>(c.x);
    EXPECT_EQ(static_cast<bool>(c.x), c.nonzero) << static_cast<double>(c.x);
    bool taken = false;
    if (c.x) taken = true;
    EXPECT_EQ(taken, c.nonzero);
#if TAVO_X87_LONG_DOUBLE  // the table is the FPU's
    const long double n = X87FromBits(c.x.significand, c.x.signExponent);
    EXPECT_EQ(NativeCast<int16_t>(n), c.i16);
    EXPECT_EQ(NativeCast<int32_t>(n), c.i32);
    EXPECT_EQ(NativeCast<int64_t>(n), c.i64);
    EXPECT_EQ(NativeCast<uint16_t>(n), c.u16);
    EXPECT_EQ(NativeCast<uint32_t>(n), c.u32);
    EXPECT_EQ(NativeCast<bool>(n), c.nonzero);
#endif
  }
  EXPECT_EQ(static_cast<uint64_t>(Extended(UINT64_MAX)), UINT64_MAX);
  EXPECT_EQ(static_cast<uint64_t>(Extended(-0.75)), 0u);
  // An unnormal is no number: true, as the FPU's unordered comparison with zero.
  EXPECT_TRUE(static_cast<bool>(ExtendedFromBits(0x4000000000000000ull, 0x3FFF)));
}

TEST(Extended, RoundNearestToInt32) {
  const struct {
    Extended x;
    int32_t expected;
  } cases[] = {{0.5_ext, 0}, {1.5_ext, 2}, {-2.5_ext, -2}, {ExtendedFromBits(extendedIntegerBit | 1, 0x3FFE), 1},
               {2147483647.5_ext, INT32_MIN}, {-2147483648.0_ext, INT32_MIN}, {-2147483648.4_ext, INT32_MIN},
               {ExtendedFromBits(1, 0), 0}, {ExtendedIndefinite(), INT32_MIN}, {ExtendedFromBits(extendedIntegerBit, 0x7FFF), INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(RoundNearestInt32(c.x), c.expected) << static_cast<double>(c.x);
}

// The division by three without a divide against the division itself: every residue on both
// sides of 3 * 2^62, the significand's ends, the exponents where results turn denormal or
// overflow, the specials; then random operands of every exponent.
TEST(Extended, DivisionByThreeIsTheDivision) {
  auto check = [](Extended a) {
    const Extended want = a / Extended(3);
    return SameBits(ExtendedDivideByThree(a), {want.signExponent, want.significand});
  };
  const uint64_t significands[] = {0x8000000000000000ull, 0x8000000000000001ull, 0x8000000000000002ull,
                                   0xBFFFFFFFFFFFFFFDull, 0xBFFFFFFFFFFFFFFEull, 0xBFFFFFFFFFFFFFFFull,
                                   0xC000000000000000ull, 0xC000000000000001ull, 0xC000000000000002ull,
                                   0xFFFFFFFFFFFFFFFDull, 0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull,
                                   0xAAAAAAAAAAAAAAABull, 0x5555555555555555ull, 1, 0};
  const uint16_t fields[] = {0, 1, 2, 3, 0x3FBF, 0x3FFF, 0x4000, 0x7FFC, 0x7FFD, 0x7FFE, 0x7FFF};
  for (uint64_t m : significands)
    for (uint16_t field : fields)
      for (int sign : {0, 0x8000}) EXPECT_TRUE(check(ExtendedFromBits(m, static_cast<uint16_t>(sign | field)))) << m << " " << field;
  std::mt19937_64 random(3);
  for (int i = 0; i < 1000000; ++i) {
    const uint64_t m = random() | extendedIntegerBit;
    const auto se = static_cast<uint16_t>(random());
    ASSERT_TRUE(check(ExtendedFromBits(m, se)));
    ASSERT_TRUE(check(ExtendedFromBits(m, (se & 0x8000) | (0x3FF0 + (se & 31)))));  // the show's sizes
  }
}

TEST(Extended, LiteralsAreTheNearestValuesRoundedOnce) {
#define TAVO_CHECK_LITERAL(text, se, m)                  \
  EXPECT_TRUE(SameBits(text##_ext, {se, m})) << #text;   \
  EXPECT_TRUE(SameBits(ToExtended(text##_real), {se, m})) << #text;
  TAVO_LITERAL_CASES(TAVO_CHECK_LITERAL)
#undef TAVO_CHECK_LITERAL
  EXPECT_TRUE(SameBits(-0.0_ext, {0x8000, 0}));
  EXPECT_TRUE(SameBits(ToExtended(Pi()), {0x4000, 0xC90FDAA22168C235ull}));  // the FPU's pi
}

TEST(Trig, SineAndCosineAreCorrectlyRounded) {
  const struct {
    Bits x, sine, cosine;
  } cases[] = {
      {{0x3FFE, 0x8000000000000000ull}, {0x3FFD, 0xF57743A2582F7F44ull}, {0x3FFE, 0xE0A94032DBEA7CEEull}},  // 0.5
      {{0x3FFF, 0x8000000000000000ull}, {0x3FFE, 0xD76AA47848677021ull}, {0x3FFE, 0x8A51407DA8345C92ull}},  // 1
      {{0xBFFF, 0x8000000000000000ull}, {0xBFFE, 0xD76AA47848677021ull}, {0x3FFE, 0x8A51407DA8345C92ull}},  // -1
      {{0x4000, 0xC90FDAA22168C235ull}, {0xBFBE, 0xECE675D1FC8F8CBBull}, {0xBFFF, 0x8000000000000000ull}},  // pi as the FPU has it
      {{0x3FFF, 0xC90FDAA22168C235ull}, {0x3FFF, 0x8000000000000000ull}, {0xBFBD, 0xECE675D1FC8F8CBBull}},  // nearest pi/2
      {{0x4001, 0xC90FDAA22168C235ull}, {0x3FBF, 0xECE675D1FC8F8CBBull}, {0x3FFF, 0x8000000000000000ull}},  // nearest 2 pi
      {{0x4005, 0xC800000000000000ull}, {0xBFFE, 0x81A12DBC626DC038ull}, {0x3FFE, 0xDCC0EDFB32FEFB20ull}},  // 100
      {{0x400B, 0xFA00000000000000ull}, {0x3FFE, 0xFF72A41689B3CAE9ull}, {0x3FFB, 0x8670F3DE6381B5FBull}},  // 4000
      {{0x403D, 0xFFFFFFFFFFFFFFFFull}, {0x3FFE, 0xDF327E112ABEEF8Full}, {0x3FFD, 0xFAC035EC484929C2ull}},  // just under 2^63
      {{0x403C, 0xC90FDAA22168C235ull}, {0x3FFA, 0xECC4A781BCCC6755ull}, {0x3FFE, 0xFF926AF5EB429EDAull}},  // pi * 2^61
      {{0x3FDE, 0x8000000000000000ull}, {0x3FDE, 0x8000000000000000ull}, {0x3FFF, 0x8000000000000000ull}},  // 2^-33: sine is the argument
      {{0x3FDF, 0x8000000000000000ull}, {0x3FDF, 0x8000000000000000ull}, {0x3FFF, 0x8000000000000000ull}},  // 2^-32: the series
      {{0x3FDF, 0xFFFFFFFFFFFFFFFFull}, {0x3FDF, 0xFFFFFFFFFFFFFFFEull}, {0x3FFE, 0xFFFFFFFFFFFFFFFEull}},  // just under 2^-31
      {{0x3FF9, 0xC90FDAA22168C235ull}, {0x3FF9, 0xC90AAFBD1B33EFCAull}, {0x3FFE, 0xFFEC4304266865D9ull}},  // pi/64, a table angle
      {{0xC00A, 0x9D1B2E5C3A7F0011ull}, {0xBFFD, 0xD2F75A3AD9787798ull}, {0x3FFE, 0xE9420EF0CECA6BCBull}},  // -1256.8...: a ring phase
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameBits(ExtendedSine(Of(c.x)), c.sine)) << "sin " << std::hex << c.x.se << ":" << c.x.m;
    EXPECT_TRUE(SameBits(ExtendedCosine(Of(c.x)), c.cosine)) << "cos " << std::hex << c.x.se << ":" << c.x.m;
  }
}

TEST(Trig, NextToAMidpointEveryPrecisePassDecides) {
  // Exact results within 2^-54 ulp of a midpoint, beyond what 128 bits settle (MPFR's values).
  const struct {
    Bits x, sine, cosine;
  } cases[] = {
      {{0x3FE3, 0x8E9A91FE72AD697Full}, {0x3FE3, 0x8E9A91FE72AD6962ull}, {0x3FFE, 0xFFFFFFFFFFFFFF61ull}},  // x^3/6
      {{0x3FE2, 0x9383410C8174D112ull}, {0x3FE2, 0x9383410C8174D10Aull}, {0x3FFE, 0xFFFFFFFFFFFFFFD5ull}},  // x^2/2
      {{0x3FDF, 0xE89768578D13F79Eull}, {0x3FDF, 0xE89768578D13F79Eull}, {0x3FFE, 0xFFFFFFFFFFFFFFFEull}},
      {{0x3FE1, 0xF64DD7B05CFBFE78ull}, {0x3FE1, 0xF64DD7B05CFBFE6Full}, {0x3FFE, 0xFFFFFFFFFFFFFFE2ull}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameBits(ExtendedSine(Of(c.x)), c.sine)) << "sin " << std::hex << c.x.se << ":" << c.x.m;
    EXPECT_TRUE(SameBits(ExtendedCosine(Of(c.x)), c.cosine)) << "cos " << std::hex << c.x.se << ":" << c.x.m;
    for (const int words : {5, 9, 17}) {
      Extended s, k;
      ASSERT_TRUE(ExtendedTrigPass(Of(c.x), false, words, s) && ExtendedTrigPass(Of(c.x), true, words, k)) << words;
      EXPECT_TRUE(SameBits(s, c.sine)) << words << " words, sin " << std::hex << c.x.se << ":" << c.x.m;
      EXPECT_TRUE(SameBits(k, c.cosine)) << words << " words, cos " << std::hex << c.x.se << ":" << c.x.m;
    }
  }
}

TEST(Trig, TinyArgumentsAndTheEdgesOfTheDomain) {
  const Extended denormal = ExtendedFromBits(12345, 0x8000), minusZero = -Extended(0);
  EXPECT_TRUE(SameBits(ExtendedSine(denormal), {0x8000, 12345}));
  EXPECT_TRUE(SameBits(ExtendedSine(minusZero), {0x8000, 0}));
  EXPECT_TRUE(SameBits(ExtendedCosine(minusZero), {0x3FFF, extendedIntegerBit}));
  const Bits quietNaN{0x7FFF, 0xC000000000000000ull};
  for (const Extended x : {9223372036854775808.0_ext, -9223372036854775808.0_ext, ExtendedIndefinite(),
                           ExtendedFromBits(extendedIntegerBit, 0x7FFF), ExtendedFromBits(0x4000000000000000ull, 0x3FFF)}) {
    EXPECT_TRUE(SameBits(ExtendedSine(x), quietNaN));
    EXPECT_TRUE(SameBits(ExtendedCosine(x), quietNaN));
  }
}

TEST(Trig, SymmetriesHoldBitForBit) {
  for (int k = 1; k < 2000; k += 7) {
    const Extended x = Extended(k) / 37;
    EXPECT_TRUE(SameBits(ExtendedSine(-x), {static_cast<uint16_t>(ExtendedSine(x).signExponent ^ 0x8000), ExtendedSine(x).significand}));
    const Extended c = ExtendedCosine(-x), d = ExtendedCosine(x);
    EXPECT_TRUE(SameBits(c, {d.signExponent, d.significand}));
  }
}
