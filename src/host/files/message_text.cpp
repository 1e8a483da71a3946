// How the port's messages show what the user typed: one line each, whatever the value holds.
#include "host/files/message_text.h"

#include <signal.h>
#include <string.h>

#include <cstdint>
#include <cstdio>

namespace {
// Bytes of the well-formed UTF-8 sequence at text[at] that is a printable character; 0 when
// none (a stray byte, an overlong or surrogate form, or a C1 control).
size_t PrintableUtf8(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  // Lead bytes above 0xF4 land in the three-byte case here and are turned away by the next line's
  // second test.
  const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || (lead >= 0xF0 && length != 4) || at + length > text.size()) return 0;
  // Keeps the lead's payload bits: E2 82 AC starts as 0x2, grows to 0x82 and ends as 0x20AC.
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  // Indexed by length, the smallest code that needs so many bytes: E0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return code < 0xA0 ? 0 : length;
}

void Escape(uint8_t c, std::string& out) {
  if (c == '\n') out += "\\n";
  else if (c == '\t') out += "\\t";
  else if (c == '\r') out += "\\r";
  else {
    const char* digits = "0123456789ABCDEF";  // by hand: no printf where only this needs it (the page)
    // High half first, and two digits even for small values: 0x1B becomes \x1B, 0x07 becomes \x07.
    out += {'\\', 'x', digits[c >> 4], digits[c & 15]};
  }
}
}  // namespace

std::string SignalText(int signal) {
// Pairs each number with its spelling, since signal numbers differ between platforms.
#define TAVO_SIGNAL(name) {name, #name}
  static const struct {
    int number;
    const char* name;
  } names[] = {TAVO_SIGNAL(SIGHUP),  TAVO_SIGNAL(SIGINT),  TAVO_SIGNAL(SIGQUIT), TAVO_SIGNAL(SIGILL),
               TAVO_SIGNAL(SIGTRAP), TAVO_SIGNAL(SIGABRT), TAVO_SIGNAL(SIGBUS),  TAVO_SIGNAL(SIGFPE),
               TAVO_SIGNAL(SIGKILL), TAVO_SIGNAL(SIGUSR1), TAVO_SIGNAL(SIGSEGV), TAVO_SIGNAL(SIGUSR2),
               TAVO_SIGNAL(SIGPIPE), TAVO_SIGNAL(SIGALRM), TAVO_SIGNAL(SIGTERM), TAVO_SIGNAL(SIGCHLD),
               TAVO_SIGNAL(SIGCONT), TAVO_SIGNAL(SIGSTOP), TAVO_SIGNAL(SIGTSTP), TAVO_SIGNAL(SIGTTIN),
               TAVO_SIGNAL(SIGTTOU), TAVO_SIGNAL(SIGXCPU), TAVO_SIGNAL(SIGXFSZ), TAVO_SIGNAL(SIGSYS)};
#undef TAVO_SIGNAL
  for (const auto& n : names)
    if (n.number == signal) return std::string(n.name) + " (" + strsignal(signal) + ")";
  return "signal " + std::to_string(signal);
}

// The limit counts characters of the value, not bytes of the result: a three-byte character or a
// four-column \xHH each use up one.
std::string Quoted(std::string_view value, size_t limit) {
  std::string out = "'";
  size_t at = 0;
  for (size_t shown = 0; at < value.size() && shown < limit; ++shown) {
    const uint8_t c = static_cast<uint8_t>(value[at]);
    if (c == '\'' || c == '\\') {
      out += '\\', out += static_cast<char>(c), ++at;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c), ++at;
    } else if (const size_t n = c >= 0x80 ? PrintableUtf8(value, at) : 0; n > 0) {
      out.append(value.substr(at, n)), at += n;
    } else {
      // Steps over a single byte, so a broken sequence is escaped byte by byte and decoding picks
      // up at the next good lead.
      Escape(c, out), ++at;
    }
  }
  out += "'";
  // Bytes are left over only when the limit ended the loop.
  if (at < value.size()) out += "...";
  return out;
}

std::string MinutesSeconds(double seconds) {
  // Negative values and NaN fail the comparison and show as 0:00; minutes run on past the hour, so
  // 3600 gives 60:00.
  const long long s = seconds > 0 ? static_cast<long long>(seconds) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}
