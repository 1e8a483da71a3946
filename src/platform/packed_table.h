// Constant tables stored packed and rebuilt once, in their own initialiser: the page carries
// its data compressed, and tables laid out as the show reads them compress poorly. Knows no
// table; the generators in tools/ write the packed bytes (tools/packing/pack_table.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "packed tables hold little-endian words");

// A table of `size` bytes seen as rows of `stride` bytes (size a multiple of it). `packed`
// holds byte column 0 of every row, then column 1, ...; with `delta` each byte is the
// difference (mod 256) from the one above it in its column, the first from 0.
void UnpackColumns(uint8_t* plain, size_t size, const uint8_t* packed, size_t stride, bool delta);

// Fills `plain` from `packed` and hands it back: the table's one definition reads
// `const T (&name)[N] = UnpackTable(storage, packed, stride, delta);`.
template <typename T, size_t N>
auto UnpackTable(T (&plain)[N], const uint8_t* packed, size_t stride, bool delta) -> const T (&)[N] {
  UnpackColumns(reinterpret_cast<uint8_t*>(plain), sizeof plain, packed, stride, delta);
  return plain;
}

// A packed table's plain bytes as its generator saw them (FNV-1a, 64 bits), for the tests.
struct PackedTableSum {
  const char* name;
  const void* plain;  // the rebuilt table
  size_t size;        // its bytes
  uint64_t sum;
};
uint64_t TableSum(const void* bytes, size_t size);
