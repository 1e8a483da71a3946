// Rescaling counts between clocks (timer input clocks, pixels, samples, nanoseconds) in 64-bit
// arithmetic: a is split by d, so no product wider than (d - 1) * b is formed. Results equal the
// 128-bit a * b / d, truncated to 64 bits alike, wherever that bound holds.
#pragma once

#include <cstdint>

// floor(a * b / d); exact while (d - 1) * b + d - 1 < 2^64.
constexpr uint64_t ScaleDown(uint64_t a, uint64_t b, uint64_t d) { return a / d * b + a % d * b / d; }
// ceil(a * b / d); the same bound.
constexpr uint64_t ScaleUp(uint64_t a, uint64_t b, uint64_t d) { return a / d * b + (a % d * b + d - 1) / d; }

// Whether (d - 1) * b + d - 1 stays below 2^64: checked where b and d are constants.
constexpr bool ScaleFits(uint64_t b, uint64_t d) { return d > 0 && d - 1 <= UINT64_MAX / (b + 1); }
