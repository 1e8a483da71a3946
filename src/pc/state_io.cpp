// The save state's byte stream.
#include "pc/state_io.h"

#include <cstring>

void StatePut(StateWriter& w, const void* source, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(source);
  w.bytes.insert(w.bytes.end(), bytes, bytes + count);
}

bool StateGet(StateReader& r, void* target, size_t count) {
  if (r.failed || count > r.size - r.at) return StateFail(r);
  std::memcpy(target, r.data + r.at, count);
  r.at += count;
  return true;
}
