// Sine and cosine of Extended values from MPFR, rounded once to the extended format (64-bit
// significand, its exponent range and denormals): the reference of the check programs.
#pragma once

#include <cstdint>
#include <cstdio>  // before mpfr.h, for its FILE functions
#include <gmp.h>
#include <mpfr.h>

#include "platform/extended.h"

// Exact: an Extended is a 64-bit integer times a power of two.
inline void MpfrFromExtended(mpfr_t out, Extended x) {
  const int32_t field = x.signExponent & 0x7FFF;
  const int32_t e = field == 0 ? 1 - 16383 - 63 : field - 16383 - 63;
  mpz_t z;
  mpz_init(z);
  mpz_import(z, 1, 1, sizeof x.significand, 0, 0, &x.significand);
  mpfr_set_z_2exp(out, z, e, MPFR_RNDN);  // out has 64 bits or more: exact
  mpz_clear(z);
  if (x.signExponent & 0x8000) mpfr_neg(out, out, MPFR_RNDN);
}

// r rounded to 64 bits already (with the denormals' rounding applied): its Extended bits.
inline Extended ExtendedFromMpfr(const mpfr_t r) {
  const uint16_t sign = mpfr_signbit(r) ? 0x8000 : 0;
  if (mpfr_zero_p(r)) return ExtendedFromBits(0, sign);
  mpz_t z;
  mpz_init(z);
  mpfr_exp_t e = mpfr_get_z_2exp(z, r);  // |r| = |z| * 2^e
  mpz_abs(z, z);
  const int shift = 64 - static_cast<int>(mpz_sizeinbase(z, 2));
  mpz_mul_2exp(z, z, static_cast<unsigned long>(shift));
  e -= shift;
  uint64_t m = 0;
  mpz_export(&m, nullptr, 1, sizeof m, 0, 0, z);
  mpz_clear(z);
  int32_t field = static_cast<int32_t>(e) + 63 + 16383;
  if (field < 1) m >>= 1 - field, field = 0;  // a denormal: exact after mpfr_subnormalize
  return ExtendedFromBits(m, static_cast<uint16_t>(sign | field));
}

// sin (cosine false) or cos of x, correctly rounded to the extended format.
inline Extended MpfrTrig(Extended x, bool cosine) {
  mpfr_set_emin(-16444);  // 2^-16445, the smallest denormal, is 0.1 * 2^-16444
  mpfr_set_emax(16384);
  mpfr_t in, out;
  mpfr_init2(in, 64);
  mpfr_init2(out, 64);
  MpfrFromExtended(in, x);
  const int inexact = cosine ? mpfr_cos(out, in, MPFR_RNDN) : mpfr_sin(out, in, MPFR_RNDN);
  mpfr_subnormalize(out, inexact, MPFR_RNDN);
  const Extended result = ExtendedFromMpfr(out);
  mpfr_clears(in, out, static_cast<mpfr_ptr>(nullptr));
  return result;
}
