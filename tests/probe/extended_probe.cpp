// Prints the bits of every literal case and the result of every conversion case of
// extended_cases.h, marking any that differ from the table; status 1 if one does. Built
// natively, for ARM64 (run under qemu by ctest) and for Node: the three outputs must match.
#include <cinttypes>
#include <cstdio>

#include "platform/extended_cases.h"
#include "platform/runtime.h"

int main() {
  int wrong = 0;
  auto literal = [&](const char* text, Extended e, Extended r, uint16_t se, uint64_t m) {
    const bool ok = e.signExponent == se && e.significand == m && r.signExponent == se && r.significand == m;
    wrong += !ok;
    std::printf("literal %s %04X:%016" PRIX64 " real %04X:%016" PRIX64 "%s\n", text, e.signExponent, e.significand,
                r.signExponent, r.significand, ok ? "" : " WRONG");
  };
#define TAVO_PROBE_LITERAL(text, se, m) literal(#text, text##_ext, ToExtended(text##_real), se, m);
  TAVO_LITERAL_CASES(TAVO_PROBE_LITERAL)
#undef TAVO_PROBE_LITERAL
  for (const ConversionCase& c : conversionCases) {
    const auto i16 = static_cast<int16_t>(c.x);
    const auto i32 = static_cast<int32_t>(c.x);
    const auto i64 = static_cast<int64_t>(c.x);
    const auto u16 = static_cast<uint16_t>(c.x);
    const auto u32 = static_cast<uint32_t>(c.x);
    const bool nonzero = static_cast<bool>(c.x);
    const bool ok = i16 == c.i16 && i32 == c.i32 && i64 == c.i64 && u16 == c.u16 && u32 == c.u32 && nonzero == c.nonzero;
    wrong += !ok;
    std::printf("convert %04X:%016" PRIX64 " %d %" PRId32 " %" PRId64 " %u %" PRIu32 " %d%s\n", c.x.signExponent,
                c.x.significand, i16, i32, i64, u16, u32, nonzero, ok ? "" : " WRONG");
  }
  std::printf("extended_probe: %d wrong\n", wrong);
  return wrong == 0 ? 0 : 1;
}
