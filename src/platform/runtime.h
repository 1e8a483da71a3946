// Runtime services: random generator, rounding, real functions, length-prefixed strings,
// console text, command line, CPU flags and program exit. Knows nothing of the show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/target.h"
#include "platform/extended.h"

// Reals of the show are x87 extended precision: the FPU's own where the build has it,
// otherwise the software format with the same bits.
#if TAVO_CHECKED_REAL
#include "platform/checked_real.h"
using Real = CheckedReal;
inline Extended ToExtended(Real x) { return CheckedBits(x.v); }
inline Real FromExtended(Extended e) { return CheckedReal(X87FromBits(e.significand, e.signExponent)); }
inline bool IsNaN(Real x) { return x.v != x.v; }
#elif TAVO_NATIVE_REAL
using Real = long double;
inline Extended ToExtended(Real x) {
  Extended e;
  X87Bits(x, e.significand, e.signExponent);
  return e;
}
inline Real FromExtended(Extended e) { return X87FromBits(e.significand, e.signExponent); }
inline bool IsNaN(Real x) { return x != x; }
#else
using Real = Extended;
inline Extended ToExtended(Real x) { return x; }
inline Real FromExtended(Extended e) { return e; }
#endif

// Real constants: 0.12_real is the decimal rounded once to the format, exactly, at compile
// time, the same bits on every target (a long double literal rounds twice where long double
// has 113 bits). Integers convert exactly as they are.
#if TAVO_NATIVE_REAL || TAVO_CHECKED_REAL
constexpr long double X87Constant(Extended e) {  // exact: a 64-bit integer scaled by powers of two
  long double v = static_cast<long double>(e.significand);
  for (int32_t k = (e.signExponent & 0x7FFF) - 16383 - 63; k != 0; k += k > 0 ? -1 : 1) v = k > 0 ? v * 2 : v / 2;
  return (e.signExponent & 0x8000) ? -v : v;
}
template <char... text>
consteval Real operator""_real() {
  return Real(X87Constant(operator""_ext<text...>()));
}
#else
template <char... text>
consteval Real operator""_real() {
  return operator""_ext<text...>();
}
#endif

// Length-prefixed string: length 0..255, then the characters (no terminator relied on).
struct ShortString {
  uint8_t length = 0;
  char chars[255] = {};
};

ShortString MakeShortString(std::string_view text);  // cut at 255 characters
std::string_view View(const ShortString& s);

// Random generator state (see Random). The show's names are references into the record.
struct RandomGenerator {
  int32_t randSeed = 0;         // public seed, written by Randomize and by the generator's steps
  int32_t lastSeed = 0;         // seed as the generator last left it; 0 at start
  bool reseedPending = true;    // true until the first call reseeds
  int32_t randomizeTaken = 0;   // the seed the last Randomize took (a replay takes it again)
};
extern RandomGenerator randomGenerator;
inline constexpr auto& randSeed = randomGenerator.randSeed;
inline constexpr auto& lastSeed = randomGenerator.lastSeed;
inline constexpr auto& reseedPending = randomGenerator.reseedPending;
inline constexpr auto& randomizeTaken = randomGenerator.randomizeTaken;

void Randomize();
int32_t Random(int32_t n);  // next value in 0..n-1; 0 for n = 0 (still steps)
void ResetRandom();         // the whole record as at program start

// Nearest, ties to even, whatever the FPU rounding mode: from the bits, so no mode to save;
// beyond 32 bits (or a NaN) -2^31, as the FPU's masked 32-bit store gives.
inline int32_t RoundNearest(Real x) { return RoundNearestInt32(ToExtended(x)); }
#if TAVO_NATIVE_REAL || TAVO_CHECKED_REAL
inline Real DivideByThree(Real x) { return x / 3; }
#else
inline Real DivideByThree(Real x) { return ExtendedDivideByThree(x); }  // the same bits, faster
#endif
Real Sine(Real x);    // correctly rounded; magnitude 2^63 or more, infinity or NaN: a NaN
Real Cosine(Real x);
Real SquareRoot(Real x);
Real Pi();            // pi rounded to nearest, as the FPU loads it
Real RealNaN();       // the quiet NaN the show's angle checks give
int32_t SquareInt(int32_t x);  // low 32 bits of x*x
int32_t AbsInt(int32_t x);     // -2^31 stays -2^31
void FillBytes(void* address, uint32_t count, uint8_t value);
ShortString SubString(const ShortString& s, int32_t index, int32_t count);  // 1-based index

// Command line (argument 0 is the program name).
void SetArguments(int count, const char* const* values);
int ArgumentCount();
ShortString Argument(int k);

// Console text. The show writes code page 437; the console layer turns it into UTF-8.
using ConsoleSink = void (*)(std::string_view utf8);
void StdoutSink(std::string_view utf8);
// All of bytes to descriptor fd, unbuffered; stops at the first error but an interruption.
void WriteAllUnbuffered(int fd, const char* bytes, size_t count);
struct ConsoleState {
  std::string consoleBuffer;                 // code page 437 text written since the last flush
  bool consoleAtLineStart = true;            // the last flushed character was a line feed
};
extern ConsoleState console;
void ResetConsole();  // nothing pending, at a line start

// What the host chose for this process: neither a reset nor a restored state touches it.
struct HostSettings {
  ConsoleSink consoleSink = StdoutSink;         // where flushed text goes; standard output by default
  int argumentCount = 0;                        // SetArguments' count, program name included
  const char* const* argumentValues = nullptr;  // SetArguments' values, owned by the caller
  bool randomizeFixed = false;  // Randomize takes randomizeSeed, not the time of day
  int32_t randomizeSeed = 0;    // the seed Randomize takes when randomizeFixed
  // At the end of every frame-loop pass, where the whole machine's state is known; true: the
  // machine was restored to another such moment, and the timeline is entered again there.
  bool (*frameEnded)() = nullptr;
  // After frameEnded, and at each wait for a scene's cue: true: the program returns to the
  // host now (programLeft) and goes on from this very moment when the host resumes it.
  bool (*leaveNow)() = nullptr;
};
extern HostSettings hostSettings;
inline constexpr auto& consoleSink = hostSettings.consoleSink;
inline constexpr auto& randomizeFixed = hostSettings.randomizeFixed;
inline constexpr auto& randomizeSeed = hostSettings.randomizeSeed;
void WriteText(std::string_view s, int width = 0);
void WriteChar(char c);
void WriteInt(int32_t value, int width = 0);
void WriteReal(Real value, int width, int decimals);
void WriteLine();
void FlushOutput();
void ConsoleNewScreen();  // text mode again: later text starts on a line of its own
std::string Cp437ToUtf8(std::string_view cp437);

// CPU flags from the identification instruction; false on other architectures.
struct CpuFlags {
  bool cpuHasMmx = false;  // read by InitRuntime
  bool cpuHas3D = false;   // read by InitRuntime; only asked when cpuHasMmx
};
extern CpuFlags cpuFlags;
inline constexpr auto& cpuHasMmx = cpuFlags.cpuHasMmx;
inline constexpr auto& cpuHas3D = cpuFlags.cpuHas3D;
void ResetCpuFlags();  // both false, as before InitRuntime
void ResetRuntime();   // every record of this file but the host's settings

void InitRuntime();  // FPU mode, CPU flags, fatal-error path
[[noreturn]] void Terminate(int exitCode);
[[noreturn]] void RunTimeError(int number, uintptr_t address);
