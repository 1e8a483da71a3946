// The camera keys' integers to their matrices; the layout is the header's.
#include "scenes/fixed_keys.h"

void KeysFromFixed(Matrix4* keys, const FixedKey* fixed, size_t count) {
  for (size_t k = 0; k < count; ++k)
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 3; ++c) keys[k].m[r][c] = fixed[k][r][c] / (r < 3 ? 10000.0 : 100.0);
      keys[k].m[r][3] = r < 3 ? 0 : 1;
    }
}
