// CheckedReal (builds with -DTAVO_CHECKED_REAL=ON, x87 only): the FPU's long double doing the
// show's arithmetic, with every operation replayed through Extended as it happens and any
// difference in the bits counted. Sine and cosine arguments are kept for a later check.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/extended.h"

#if !TAVO_X87_LONG_DOUBLE
#error "CheckedReal compares against the x87 long double"
#endif

// Arithmetic runs on native long double, and each result is compared with the one Extended
// computes from the same input. CheckedReal carries only the native value: its operators and
// conversions turn operands into Extended through CheckedBits, redo the step there and hand both
// results to CheckedSame or CheckedSameBool. Those two update the counters in the one global log,
// and a mismatch neither stops the run nor changes the value returned.
struct CheckedRealLog {
  uint64_t operations = 0;   // operations replayed
  uint64_t differences = 0;  // of them, results whose bits differ
  std::vector<Extended> angles;  // every Sine and Cosine argument, in order
};
extern CheckedRealLog checkedRealLog;

inline Extended CheckedBits(long double v) {
  Extended e;
  X87Bits(v, e.significand, e.signExponent);
  return e;
}
// Compares the fields, not the values: +0 against -0 counts as a difference though == calls them
// equal, and two NaNs with the same bits agree though == is false for them.
inline void CheckedSame(Extended soft, long double native) {
  const Extended n = CheckedBits(native);
  ++checkedRealLog.operations;
  if (n.significand != soft.significand || n.signExponent != soft.signExponent) ++checkedRealLog.differences;
}
inline void CheckedSameBool(bool soft, bool native) {
  ++checkedRealLog.operations;
  if (soft != native) ++checkedRealLog.differences;
}

struct CheckedReal {
  long double v = 0;  // the FPU's value

  constexpr CheckedReal() = default;
  template <std::integral T>
  constexpr CheckedReal(T x) : v(static_cast<long double>(x)) {
    // Counting writes to the global log, which a constant expression may not do, so compile-time
    // constants skip the check.
    if (!std::is_constant_evaluated()) CheckedSame(Extended(x), v);
  }
  CheckedReal(double x) : v(x) { CheckedSame(Extended(x), v); }
  CheckedReal(float x) : v(x) { CheckedSame(Extended(x), v); }
  // Not counted: the operators below wrap results here that they have already compared.
  constexpr CheckedReal(long double x) : v(x) {}

  explicit operator double() const {
    const double d = static_cast<double>(v), s = static_cast<double>(CheckedBits(v));
    // Both doubles are widened again for the comparison, which is exact, so a difference in the
    // narrowing rounding still shows.
    CheckedSame(Extended(s), static_cast<long double>(d));
    return d;
  }
  explicit operator bool() const {
    const bool n = static_cast<bool>(v);
    CheckedSameBool(static_cast<bool>(CheckedBits(v)), n);
    return n;
  }
  // One-byte types do not compile, because Extended's own conversion asserts at least two bytes.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  explicit operator T() const {
    const T n = static_cast<T>(v);
    CheckedSame(Extended(static_cast<T>(CheckedBits(v))), static_cast<long double>(n));
    return n;
  }

// The replay starts from the native operands' bits, so one difference is not carried into later
// operations. The compound form goes through the binary one and counts once.
#define TAVO_CHECKED_OP(op)                                                              \
  friend CheckedReal operator op(CheckedReal a, CheckedReal b) {                         \
    const long double r = a.v op b.v;                                                    \
    CheckedSame(CheckedBits(a.v) op CheckedBits(b.v), r);                                \
    return CheckedReal(r);                                                               \
  }                                                                                      \
  CheckedReal& operator op##=(CheckedReal b) { return *this = *this op b; }
  TAVO_CHECKED_OP(+)
  TAVO_CHECKED_OP(-)
  TAVO_CHECKED_OP(*)
  TAVO_CHECKED_OP(/)
#undef TAVO_CHECKED_OP
#define TAVO_CHECKED_COMPARE(op)                                                         \
  friend bool operator op(CheckedReal a, CheckedReal b) {                                \
    const bool r = a.v op b.v;                                                           \
    CheckedSameBool(CheckedBits(a.v) op CheckedBits(b.v), r);                            \
    return r;                                                                            \
  }
  TAVO_CHECKED_COMPARE(==)
  TAVO_CHECKED_COMPARE(<)
  TAVO_CHECKED_COMPARE(<=)
  TAVO_CHECKED_COMPARE(>)
  TAVO_CHECKED_COMPARE(>=)
#undef TAVO_CHECKED_COMPARE
  friend CheckedReal operator-(CheckedReal a) { return CheckedReal(-a.v); }
  friend CheckedReal operator+(CheckedReal a) { return a; }
};
