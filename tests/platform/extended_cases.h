// Cases of the extended type whose answers must be the same bits on every target, shared by
// extended_test and extended_probe (the probe runs where GoogleTest does not: under Node).
#pragma once

#include <cstdint>

#include "platform/extended.h"

// Decimal constants and their bits (MPFR's rounding to 64 bits): the show's own constants,
// then what a rounding through 113 bits or a short parse gets wrong (ties to even, a tie
// missed by 10^-68, integers past 2^64, powers of ten far out).
#define TAVO_LITERAL_CASES(X)                                                                   \
  X(0.12, 0x3FFB, 0xF5C28F5C28F5C28Full)                                                        \
  X(0.75, 0x3FFE, 0xC000000000000000ull)                                                        \
  X(1.5, 0x3FFF, 0xC000000000000000ull)                                                         \
  X(5.333, 0x4001, 0xAAA7EF9DB22D0E56ull)                                                       \
  X(848.5281374238571, 0x4008, 0xD421CD00E8D0A2C5ull)                                           \
  X(1.8e19, 0x403E, 0xF9CCD8A1C5080000ull)                                                      \
  X(0.5, 0x3FFE, 0x8000000000000000ull)                                                         \
  X(1.00000000000000000005421010862427522170037264004349708557128906250001, 0x3FFF,              \
    0x8000000000000001ull)                                                                      \
  X(1.0000000000000000000542101086242752217003726400434970855712890625, 0x3FFF,                 \
    0x8000000000000000ull)                                                                      \
  X(1.0000000000000000001626303258728256651011179201304912567138671875, 0x3FFF,                 \
    0x8000000000000002ull)                                                                      \
  X(1.0000000000000000001626303258728256651011179201304912567138671874, 0x3FFF,                 \
    0x8000000000000001ull)                                                                      \
  X(0.1, 0x3FFB, 0xCCCCCCCCCCCCCCCDull)                                                         \
  X(3.14159265358979323846264338327950288, 0x4000, 0xC90FDAA22168C235ull)                       \
  X(18446744073709551615, 0x403E, 0xFFFFFFFFFFFFFFFFull)                                        \
  X(18446744073709551617, 0x403F, 0x8000000000000000ull)                                        \
  X(18446744073709551619, 0x403F, 0x8000000000000002ull)                                        \
  X(1e-400, 0x3ACE, 0x95FE7E07C91EFAFAull)                                                      \
  X(1e400, 0x452F, 0xDA763FC8CB9FF9E6ull)                                                       \
  X(0.000001234e-5, 0x3FDA, 0xD9166B5DE9C8625Eull)                                              \
  X(123456789012345678901234567890e-30, 0x3FFB, 0xFCD6E9BA37B2F8E2ull)

// Conversions to integers and to bool with the FPU's answers (what x87 code gives).
struct ConversionCase {
  Extended x;
  int16_t i16;
  int32_t i32;
  int64_t i64;
  uint16_t u16;
  uint32_t u32;
  bool nonzero;
};
inline const ConversionCase conversionCases[] = {
    {Extended(-1e30), INT16_MIN, INT32_MIN, INT64_MIN, 0, 0, true},
    {Extended(-4294967296ll), INT16_MIN, INT32_MIN, -4294967296ll, 0, 0, true},
    {Extended(-2147483649ll), INT16_MIN, INT32_MIN, -2147483649ll, 0, 2147483647u, true},
    {Extended(-65536.5), INT16_MIN, -65536, -65536, 0, 4294901760u, true},
    {Extended(-32769), INT16_MIN, -32769, -32769, 32767, 4294934527u, true},
    {Extended(-1.5), -1, -1, -1, 65535, 4294967295u, true},
    {Extended(-0.5), 0, 0, 0, 0, 0, true},
    {Extended(0.76), 0, 0, 0, 0, 0, true},
    {Extended(32768), INT16_MIN, 32768, 32768, 32768, 32768, true},
    {Extended(65536), INT16_MIN, 65536, 65536, 0, 65536, true},
    {Extended(2147483648ll), INT16_MIN, INT32_MIN, 2147483648ll, 0, 2147483648u, true},
    {Extended(4294967296.5), INT16_MIN, INT32_MIN, 4294967296ll, 0, 0, true},
    {Extended(INT64_MAX) + 1, INT16_MIN, INT32_MIN, INT64_MIN, 0, 0, true},
    {ExtendedFromBits(~uint64_t{0}, 0xC01F), INT16_MIN, INT32_MIN, -8589934591ll, 0, 1, true},  // -(2^33 - 2^-31)
    {ExtendedIndefinite(), INT16_MIN, INT32_MIN, INT64_MIN, 0, 0, true},
    {ExtendedFromBits(extendedIntegerBit, 0x7FFF), INT16_MIN, INT32_MIN, INT64_MIN, 0, 0, true},  // infinity
    {ExtendedFromBits(1, 0), 0, 0, 0, 0, 0, true},                                               // denormals
    {ExtendedFromBits(1, 0x8000), 0, 0, 0, 0, 0, true},
    {Extended(0), 0, 0, 0, 0, 0, false},
    {-Extended(0), 0, 0, 0, 0, 0, false},
};
