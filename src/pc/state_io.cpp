// The save state's byte stream.
#include "pc/state_io.h"

#include <cstring>

// Appends raw bytes to a vector and reads them back in order, refusing every read after a failure.
void StatePut(StateWriter& w, const void* source, size_t count) {
  const size_t at = w.bytes.size();
  w.bytes.resize(at + count);
  if (count > 0) std::memcpy(w.bytes.data() + at, source, count);
}

bool StateGet(StateReader& r, void* target, size_t count) {
  // Subtracting cannot wrap, as r.at + count could.
  if (r.failed || count > r.size - r.at) return StateFail(r);
  std::memcpy(target, r.data + r.at, count);
  r.at += count;
  return true;
}
