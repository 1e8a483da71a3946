// Runtime services: the generator, rounding, reals, strings, command line, console text,
// CPU flags and exit. Console text is code page 437 converted to UTF-8 for today's terminals,
// with plain line feeds.
#include "pc/state_io.h"
#include "platform/runtime.h"

#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "pc/pc.h"

RandomGenerator randomGenerator;
CpuFlags cpuFlags;
ConsoleState console;
HostSettings hostSettings;

void ResetCpuFlags() { ResetRecord(cpuFlags); }
void ResetConsole() { console = ConsoleState{}; }
void ResetRuntime() {
  ResetRandom();
  ResetCpuFlags();
  ResetConsole();
}

ShortString MakeShortString(std::string_view text) {
  ShortString s;
  s.length = static_cast<uint8_t>(text.size() > 255 ? 255 : text.size());
  std::memcpy(s.chars, text.data(), s.length);
  return s;
}

std::string_view View(const ShortString& s) { return {s.chars, s.length}; }

// ---- Random generator -----------------------------------------------------------------

static void Reseed(int32_t s) {
  randSeed = s % 1000003;  // remainder takes the sign of s
  for (int i = 0; i < 4; ++i) Random(65000);
}

int32_t Random(int32_t n) {
  if (reseedPending || randSeed != lastSeed) {
    reseedPending = false;
    lastSeed = randSeed;
    Reseed(randSeed);
  }
  const uint32_t product = (static_cast<uint32_t>(randSeed) + 1u) * 998u;
  randSeed = static_cast<int32_t>(product % 1000003u);
  lastSeed = randSeed;
  return n == 0 ? 0 : randSeed % n;
}

void Randomize() {
  if (randomizeFixed) {
    randSeed = randomizeTaken = randomizeSeed;
    return;
  }
  uint8_t h, m, s, hs;
  PcTimeOfDay(h, m, s, hs);
  const uint32_t high = uint32_t{s} * 256u + hs;
  const uint32_t low = uint32_t{h} * 256u + m;
  randSeed = randomizeTaken = static_cast<int32_t>(high * 65536u + low);
}

void ResetRandom() { ResetRecord(randomGenerator); }

// ---- Numbers ----------------------------------------------------------------------------

#if TAVO_CHECKED_REAL  // angles kept for the trig check, roots replayed
Real Sine(Real x) {
  checkedRealLog.angles.push_back(ToExtended(x));
  return FromExtended(ExtendedSine(ToExtended(x)));
}
Real Cosine(Real x) {
  checkedRealLog.angles.push_back(ToExtended(x));
  return FromExtended(ExtendedCosine(ToExtended(x)));
}
Real SquareRoot(Real x) {
  const long double r = std::sqrt(x.v);
  CheckedSame(ExtendedSquareRoot(ToExtended(x)), r);
  return CheckedReal(r);
}
#else
Real Sine(Real x) { return FromExtended(ExtendedSine(ToExtended(x))); }
Real Cosine(Real x) { return FromExtended(ExtendedCosine(ToExtended(x))); }
#if TAVO_NATIVE_REAL
Real SquareRoot(Real x) { return std::sqrt(x); }
#else
Real SquareRoot(Real x) { return ExtendedSquareRoot(x); }
#endif
#endif
Real Pi() { return FromExtended(ExtendedFromBits(0xC90FDAA22168C235ull, 0x4000)); }
Real RealNaN() { return FromExtended(ExtendedFromBits(0xC000000000000000ull, 0x7FFF)); }

int32_t SquareInt(int32_t x) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(x));
}

int32_t AbsInt(int32_t x) {
  return x < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(x)) : x;
}

void FillBytes(void* address, uint32_t count, uint8_t value) { std::memset(address, value, count); }

ShortString SubString(const ShortString& s, int32_t index, int32_t count) {
  if (index < 1) index = 1;
  if (count < 0) count = 0;
  if (index > s.length) return {};
  const int32_t available = s.length - index + 1;
  if (count > available) count = available;
  return MakeShortString(std::string_view(s.chars + index - 1, static_cast<size_t>(count)));
}

// ---- Command line -----------------------------------------------------------------------

void SetArguments(int count, const char* const* values) {
  hostSettings.argumentCount = count;
  hostSettings.argumentValues = values;
}

int ArgumentCount() { return hostSettings.argumentCount > 0 ? hostSettings.argumentCount - 1 : 0; }

ShortString Argument(int k) {
  if (k < 0 || k >= hostSettings.argumentCount || hostSettings.argumentValues == nullptr) return {};  // 0 is the program
  return MakeShortString(hostSettings.argumentValues[k]);
}

// ---- Console text -----------------------------------------------------------------------

// By write(2) alone: safe in a signal handler, and a program whose host sets no sink of its own
// then carries none of stdio's machinery.
void WriteAllUnbuffered(int fd, const char* bytes, size_t count) {
  for (size_t at = 0; at < count;) {
    const ssize_t n = write(fd, bytes + at, count - at);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) at += static_cast<size_t>(n);
  }
}

void StdoutSink(std::string_view utf8) { WriteAllUnbuffered(STDOUT_FILENO, utf8.data(), utf8.size()); }

namespace {
constexpr auto& consoleBuffer = console.consoleBuffer;
constexpr auto& consoleAtLineStart = console.consoleAtLineStart;
}  // namespace

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (const char ch : cp437) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == 0x05) out += "\u2663";
    else if (c == 0xFE) out += "\u25A0";
    else if (c == '\n' || (c >= 0x20 && c < 0x7F)) out += ch;
    else out += "\uFFFD";
  }
  return out;
}

static void Pad(int width, size_t length) {
  for (size_t i = length; static_cast<int>(i) < width; ++i) consoleBuffer += ' ';
}

void WriteText(std::string_view s, int width) {
  Pad(width, s.size());
  consoleBuffer.append(s);
}

void WriteChar(char c) { consoleBuffer += c; }

namespace {
// Decimal text built in place, without the library's number formatting.
struct NumberText {
  char chars[48];
  size_t length = 0;
  void Add(char c) { chars[length++] = c; }
  void Add(std::string_view s) {
    for (const char c : s) Add(c);
  }
  // The digits of v, at least `least` of them (zeros in front; 20 at most).
  void AddDigits(uint64_t v, int least = 1) {
    char digits[20];
    int n = 0;
    do digits[n++] = static_cast<char>('0' + v % 10), v /= 10;
    while ((v > 0 || n < least) && n < 20);
    while (n > 0) Add(digits[--n]);
  }
  std::string_view View() const { return {chars, length}; }
};
}  // namespace

void WriteInt(int32_t value, int width) {
  NumberText text;
  if (value < 0) text.Add('-');
  text.AddDigits(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
  WriteText(text.View(), width);
}

void WriteReal(Real value, int width, int decimals) {
  NumberText text;
  if (value < 0) text.Add('-'), value = -value;
  Real scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const Real scaled = value * scale + 0.5_real;  // half up at the last kept decimal
  if (!(scaled < 1.8e19_real)) {
    text.Add("Inf");
  } else {
    const auto n = static_cast<unsigned long long>(scaled);
    const auto whole = static_cast<unsigned long long>(n / static_cast<unsigned long long>(scale));
    text.AddDigits(whole);
    if (decimals > 0) {
      text.Add('.');
      text.AddDigits(n % static_cast<unsigned long long>(scale), decimals);
    }
  }
  WriteText(text.View(), width);
}

void WriteLine() {
  consoleBuffer += '\n';
  FlushOutput();
}

void FlushOutput() {
  if (consoleBuffer.empty()) return;
  consoleAtLineStart = consoleBuffer.back() == '\n';
  consoleSink(Cp437ToUtf8(consoleBuffer));
  consoleBuffer.clear();
}

// A DOS mode switch clears the screen; a terminal keeps its scroll-back, so the text that
// follows at least starts a new line.
void ConsoleNewScreen() {
  FlushOutput();
  if (!consoleAtLineStart) WriteLine();
}

// ---- CPU flags, fatal errors, exit --------------------------------------------------------

static void ReadCpuFlags() {
  cpuHasMmx = false;
  cpuHas3D = false;
  uint32_t r[4];
  if (TargetCpuid(1, r)) cpuHasMmx = (r[3] >> 23) & 1u;
  if (cpuHasMmx && TargetCpuid(0x80000001u, r)) cpuHas3D = (r[3] >> 31) & 1u;
}

[[noreturn]] void RunTimeError(int number, uintptr_t address) {
  // Formatted by hand: printf's machinery would be most of the code of small builds.
  std::string line = "Run time error  " + std::to_string(number) + " at 0x";
  for (int shift = 28; shift >= 0; shift -= 4) line += "0123456789ABCDEF"[(address >> shift) & 0xF];
  line += '\n';
  FlushOutput();
  consoleSink(line);
  std::_Exit(number);
}

// The same line as RunTimeError, made by hand: a signal handler may only write(2) and _exit.
static void OnArithmeticFault(int, siginfo_t* info, void*) {
  char line[] = "Run time error  200 at 0x00000000\n";
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->si_addr));
  for (unsigned i = 0; i < 8; ++i) line[sizeof line - 3 - i] = "0123456789ABCDEF"[(address >> (4 * i)) & 15];
  WriteAllUnbuffered(STDOUT_FILENO, line, sizeof line - 1);  // text still buffered for the console is lost
  _exit(200);
}

void InitRuntime() {
  // Round to nearest. The FPU exceptions stay masked here: a trap would end the show, and the
  // show's arithmetic never raises them.
  std::fesetround(FE_TONEAREST);
  ReadCpuFlags();
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

void Terminate(int exitCode) {
  FlushOutput();
  std::exit(exitCode);
}
