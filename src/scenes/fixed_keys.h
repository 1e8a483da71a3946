// Camera keys written as integers: the axes in ten-thousandths, the positions in hundredths.
// Held so they take a fifth of the doubles' bytes in the page; rebuilt once, in the key
// table's own initialiser (a static initialiser elsewhere must not read the table).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/engine3d.h"

using FixedKey = int32_t[4][3];  // rows right, up, forward, position; columns 0..2

// keys[k] := fixed[k] divided in double precision (the nearest double to the decimal, as the
// literal would be), column 3 (0, 0, 0, 1).
void KeysFromFixed(Matrix4* keys, const FixedKey* fixed, size_t count);

template <size_t N>
auto KeyTable(Matrix4 (&keys)[N], const FixedKey (&fixed)[N]) -> const Matrix4 (&)[N] {
  KeysFromFixed(keys, fixed, N);
  return keys;
}
