// The packed tables' one decoder and the tests' checksum; the layout is the header's.
#include "platform/packed_table.h"

void UnpackColumns(uint8_t* plain, size_t size, const uint8_t* packed, size_t stride, bool delta) {
  const size_t rows = size / stride;
  for (size_t column = 0; column < stride; ++column) {
    uint8_t above = 0;
    for (size_t row = 0; row < rows; ++row) {
      const uint8_t b = *packed++;
      above = delta ? static_cast<uint8_t>(above + b) : b;
      plain[row * stride + column] = above;
    }
  }
}

uint64_t TableSum(const void* bytes, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3ull;
  return h;
}
