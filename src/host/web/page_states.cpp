// The page's kept states as runs that differ from a base state: a state is a sequence of
// (skip, length, bytes) records over the base, little-endian u32 each. The base is the first
// state packed and never changes, so every packed state stays readable.
#include "host/web/page_states.h"

#include <cstring>
#include <string>

namespace {
std::vector<uint8_t> base;                // the first state packed
constexpr size_t shortestSkip = 16;       // equal runs shorter than this stay in the bytes

void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t count) {
  const size_t at = out.size();
  out.resize(at + count);
  if (count > 0) std::memcpy(out.data() + at, bytes, count);
}

void PutWord(std::vector<uint8_t>& out, size_t v) {
  const uint32_t w = static_cast<uint32_t>(v);
  PutBytes(out, &w, 4);
}

bool GetWord(const std::vector<uint8_t>& in, size_t& at, size_t& v) {
  if (in.size() - at < 4) return false;
  uint32_t w;
  std::memcpy(&w, in.data() + at, 4);
  at += 4, v = w;
  return true;
}

// Bytes from `from` on equal to the base's, up to `end`.
size_t EqualRun(const std::vector<uint8_t>& raw, size_t from, size_t end) {
  size_t n = from;
  while (n < end && raw[n] == base[n]) ++n;
  return n - from;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& raw) {
  if (base.empty()) base = raw;
  std::vector<uint8_t> out;
  PutWord(out, raw.size());
  const size_t common = raw.size() < base.size() ? raw.size() : base.size();
  size_t at = 0;
  while (at < raw.size()) {
    const size_t skip = at < common ? EqualRun(raw, at, common) : 0;
    if (at + skip == raw.size()) break;  // equal to the end: no record
    const size_t start = at + skip;
    size_t end = start;
    for (;;) {  // the differing bytes, with the equal runs too short to be worth a record
      while (end < raw.size() && (end >= common || raw[end] != base[end])) ++end;
      if (end == raw.size()) break;
      const size_t equal = EqualRun(raw, end, common < end + shortestSkip ? common : end + shortestSkip);
      if (equal >= shortestSkip || end + equal == raw.size()) break;
      end += equal;
    }
    PutWord(out, skip);
    PutWord(out, end - start);
    PutBytes(out, raw.data() + start, end - start);
    at = end;
  }
  return out;
}

bool Unpack(const std::vector<uint8_t>& packed, size_t rawSize, std::vector<uint8_t>& raw) {
  size_t at = 0, size = 0;
  if (!GetWord(packed, at, size) || size != rawSize) return false;
  raw.clear();
  raw.resize(size);  // the base, then zeros where it is shorter
  const size_t kept = size < base.size() ? size : base.size();
  if (kept > 0) std::memcpy(raw.data(), base.data(), kept);
  size_t to = 0, skip = 0, length = 0;
  while (at < packed.size()) {
    if (!GetWord(packed, at, skip) || !GetWord(packed, at, length)) return false;
    if (skip > size - to || length > size - to - skip || length > packed.size() - at) return false;
    to += skip;
    std::memcpy(raw.data() + to, packed.data() + at, length);
    to += length, at += length;
  }
  return true;
}

bool NoFile(const std::string&, const std::vector<uint8_t>&, int32_t, std::string& error) {
  error = "the page writes no files";
  return false;
}
}  // namespace

const StateStore pageStateStore = {Pack, Unpack, NoFile};

size_t PageStateBaseBytes() { return base.size(); }
