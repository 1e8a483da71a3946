// The byte stream a save state is written to and read back from: records as their bytes, in
// a fixed order, and a reader that refuses to run past its end. Knows nothing of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

struct StateWriter {
  std::vector<uint8_t> bytes;  // what was put so far
};
struct StateReader {
  const uint8_t* data;  // the whole state
  size_t size;          // its length in bytes
  size_t at = 0;        // next byte to read
  bool failed = false;  // a read ran past the end or a value was out of range: restore nothing more
};

void StatePut(StateWriter& w, const void* source, size_t count);
bool StateGet(StateReader& r, void* target, size_t count);  // false (and failed) past the end
// A record back to its initial values (record = Record{}) with its padding zero too, so that
// the states of two equal machines are equal bytes.
template <typename T>
void ResetRecord(T& record) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  record = T{};
}
// A plain record as it is in memory: no pointer may be in it (the static_assert cannot see
// that; each record's comment says so).
template <typename T>
void StatePutRecord(StateWriter& w, const T& record) {
  static_assert(std::is_trivially_copyable_v<T>);
  StatePut(w, &record, sizeof record);
}
template <typename T>
bool StateGetRecord(StateReader& r, T& record) {
  static_assert(std::is_trivially_copyable_v<T>);
  return StateGet(r, &record, sizeof record);
}
// A state that fails part-way leaves the machine half restored: callers check a state whole
// (size, checksum) before they restore it, and power on again after a failure.
inline bool StateFail(StateReader& r) {
  r.failed = true;
  return false;
}
