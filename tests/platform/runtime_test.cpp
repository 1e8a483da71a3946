// Runtime services: the generator's sequences, rounding, reals written as text, strings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "platform/runtime.h"
#include "test_support.h"

TEST(Random, FreshGeneratorWithSeedZeroFollowsItsDocumentedStates) {
  ResetRandom();
  randSeed = 0;
  EXPECT_EQ(Random(100), 83);
  EXPECT_EQ(randSeed, 967083);  // after 998, 997002, 6009, 997965
}

TEST(Random, ZeroRangeGivesZeroAndStillSteps) {
  ResetRandom();
  randSeed = 0;
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(randSeed, 967083);
  const int32_t next = Random(1000003);
  EXPECT_EQ(next, static_cast<int32_t>((967084ull * 998) % 1000003));
}

TEST(Random, SeedOutsideTheModulusReseedsTwice) {
  // A seed of 1000003 + 5: the reseed reduces it to 5, and since lastSeed still holds the big
  // value the first warm-up call reseeds once more with 5 before stepping.
  ResetRandom();
  randSeed = 1000008;
  const int32_t first = Random(1000003);
  uint32_t s = 5;
  for (int i = 0; i < 9; ++i) s = ((s + 1) * 998u) % 1000003u;  // 4 + 4 warm-ups + 1 step
  EXPECT_EQ(first, static_cast<int32_t>(s));
}

TEST(Random, NegativeSeedKeepsTheRemainderSign) {
  ResetRandom();
  randSeed = -7;
  Random(10);
  uint32_t s = static_cast<uint32_t>(-7);  // -7 mod 1000003 = -7, then the unsigned product
  for (int i = 0; i < 5; ++i) s = static_cast<uint32_t>(((s + 1u) * 998u) % 1000003u);
  EXPECT_EQ(randSeed, static_cast<int32_t>(s));
}

TEST(Randomize, FixedSeedReplacesTheTimeOfDay) {
  randomizeFixed = true;
  randomizeSeed = 12345;
  Randomize();
  EXPECT_EQ(randSeed, 12345);
  randomizeFixed = false;
}

TEST(RoundNearest, TiesGoToEvenInEveryRoundingMode) {
  const struct {
    Real x;
    int32_t expected;
  } cases[] = {{0.5_real, 0}, {1.5_real, 2}, {2.5_real, 2}, {3.5_real, 4}, {-0.5_real, 0}, {-2.5_real, -2},
               {-1.5_real, -2}, {0.49999999_real, 0}, {2.7_real, 3}, {-2.7_real, -3},
               // past 32 bits: the integer indefinite, never the low bits of the value
               {2147483647.4_real, INT32_MAX}, {-2147483648.5_real, INT32_MIN}, {2147483647.5_real, INT32_MIN},
               {4294967301.0_real, INT32_MIN}, {-1e30_real, INT32_MIN},
               {RealNaN(), INT32_MIN}};
  for (int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    for (const auto& c : cases) EXPECT_EQ(RoundNearest(c.x), c.expected) << static_cast<double>(c.x);
    EXPECT_EQ(std::fegetround(), mode);
  }
  std::fesetround(FE_TONEAREST);
}

TEST(RealFunctions, AnglesOfMagnitude2To63OrMoreGiveNaN) {
  const Real big = 9223372036854775808.0_real;  // 2^63
  for (const Real x : {big, -big, big * 4, FromExtended(ExtendedFromBits(extendedIntegerBit, 0x7FFF))}) {
    EXPECT_TRUE(IsNaN(Sine(x))) << static_cast<double>(x);
    EXPECT_TRUE(IsNaN(Cosine(x))) << static_cast<double>(x);
  }
  const Real below = big - 1024;  // just under 2^63
  EXPECT_FALSE(IsNaN(Sine(below)));
  EXPECT_FALSE(IsNaN(Cosine(-below)));
}

TEST(Integers, SquareKeepsLow32BitsAndAbsKeepsTheMinimum) {
  EXPECT_EQ(SquareInt(65536), 0);
  EXPECT_EQ(SquareInt(-3), 9);
  EXPECT_EQ(SquareInt(46341), static_cast<int32_t>(46341u * 46341u));
  EXPECT_EQ(AbsInt(-5), 5);
  EXPECT_EQ(AbsInt(INT32_MIN), INT32_MIN);
}

TEST(WriteReal, RoundsHalfUpAtTheLastDecimal) {
  const struct {
    Real value;
    int width, decimals;
    const char* text;
  } cases[] = {{35.2666_real, 3, 2, "35.27"}, {7.5_real, 3, 2, "7.50"},   {9.5_real, 3, 2, "9.50"},
               {123.456_real, 3, 2, "123.46"}, {0.125_real, 3, 2, "0.13"}, {0.0_real, 6, 2, "  0.00"},
               {-2.25_real, 3, 1, "-2.3"},     {2.0_real, 0, 0, "2"},     {3.004_real, 0, 3, "3.004"},
               {1e18_real, 0, 0, "1000000000000000000"}, {1e30_real, 5, 2, "  Inf"}, {-1e30_real, 0, 2, "-Inf"}};
  for (const auto& c : cases) {
    test_support::FreshMachine();
    WriteReal(c.value, c.width, c.decimals);
    FlushOutput();
    EXPECT_EQ(test_support::CapturedText(), c.text) << static_cast<double>(c.value);
  }
}

TEST(WriteText, PadsToTheWidthAndConvertsTheTwoGlyphs) {
  test_support::FreshMachine();
  WriteText("ab", 4);
  WriteInt(-12, 5);
  WriteText("\x05\xFE");
  WriteInt(0);
  WriteInt(INT32_MIN, 2);
  WriteLine();
  EXPECT_EQ(test_support::CapturedText(), "  ab  -12\u2663\u25A00-2147483648\n");
}

TEST(SubString, ClampsIndexCountAndLength) {
  const ShortString s = MakeShortString("abcdef");
  const struct {
    int32_t index, count;
    const char* expected;
  } cases[] = {{1, 3, "abc"}, {0, 2, "ab"}, {-5, 2, "ab"}, {4, 10, "def"},
               {6, 1, "f"},   {7, 1, ""},   {2, -1, ""},   {2, 0, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(View(SubString(s, c.index, c.count)), c.expected) << c.index << "," << c.count;
}

TEST(ShortStrings, AreCutAt255Characters) {
  EXPECT_EQ(MakeShortString(std::string(300, 'x')).length, 255);
}

TEST(Arguments, CountExcludesTheProgramAndOutOfRangeIsEmpty) {
  const char* argv[] = {"tavo", "-5", "more"};
  SetArguments(3, argv);
  EXPECT_EQ(ArgumentCount(), 2);
  EXPECT_EQ(View(Argument(1)), "-5");
  EXPECT_EQ(View(Argument(3)), "");
  EXPECT_EQ(View(Argument(-1)), "");
  EXPECT_EQ(View(Argument(0)), "tavo");
  SetArguments(0, argv);  // no program name at all: nothing to read
  EXPECT_EQ(ArgumentCount(), 0);
  EXPECT_EQ(View(Argument(0)), "");
}

#if defined(__x86_64__) || defined(__i386__)
// A real divide fault, made where the sanitizers' checks of C++ division cannot take it first.
void DivideByZero() {
  int quotient = 10;
  const int divisor = 0;
  asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(divisor) : "edx", "cc");
}

// The handler writes its line straight to the standard output (a signal handler may not go
// through the console's buffer), here made the death test's stderr.
TEST(FatalPath, IntegerDivisionByZeroReportsRuntimeError200) {
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        InitRuntime();
        DivideByZero();
      },
      ::testing::ExitedWithCode(200), "^Run time error  200 at 0x[0-9A-F]{8}\n$");
}
#endif
