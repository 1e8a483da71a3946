// Runtime services: random generator, rounding, real functions, length-prefixed strings,
// console text, command line, CPU flags and program exit. Knows nothing of the show.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <string_view>

// Reals of the show are x87 extended precision.
using Real = long double;
static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit x87 extended format");

// Length-prefixed string: length 0..255, then the characters (no terminator relied on).
struct ShortString {
  uint8_t length = 0;
  char chars[255] = {};
};

ShortString MakeShortString(std::string_view text);  // cut at 255 characters
std::string_view View(const ShortString& s);

// Random generator state (see Random).
extern int32_t randSeed;     // public seed, written by Randomize and by the generator's steps
extern int32_t lastSeed;     // seed as the generator last left it; 0 at start
extern bool reseedPending;   // true until the first call reseeds
extern bool randomizeFixed;  // port option: Randomize takes randomizeSeed instead of the time of day
extern int32_t randomizeSeed;
extern int32_t randomizeTaken;  // the seed the last Randomize took (a replay takes it again)

void Randomize();
int32_t Random(int32_t n);  // next value in 0..n-1; 0 for n = 0 (still steps)
void ResetRandom();         // fresh generator state, as at program start

int32_t RoundNearest(Real x);  // nearest, ties to even, whatever the FPU rounding mode
Real Sine(Real x);
Real Cosine(Real x);
Real SquareRoot(Real x);
Real Pi();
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
extern ConsoleSink consoleSink;  // where flushed text goes; standard output by default
void WriteText(std::string_view s, int width = 0);
void WriteChar(char c);
void WriteInt(int32_t value, int width = 0);
void WriteReal(Real value, int width, int decimals);
void WriteLine();
void FlushOutput();
void ConsoleNewScreen();  // text mode again: later text starts on a line of its own
std::string Cp437ToUtf8(std::string_view cp437);

// CPU flags from the identification instruction; false on other architectures.
extern bool cpuHasMmx;
extern bool cpuHas3D;

void InitRuntime();  // FPU mode, CPU flags, fatal-error path
[[noreturn]] void Terminate(int exitCode);
[[noreturn]] void RunTimeError(int number, uintptr_t address);
