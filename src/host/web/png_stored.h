// PNG files in memory for the WebAssembly build, which has no libpng: the images png_file.h
// describes, their rows in stored deflate blocks. The page's screenshots take these bytes.
#pragma once

#include <cstdint>
#include <vector>

// 8-bit rows: grey when rgb is null, else indexed with the 256 colours given; pHYs included.
std::vector<uint8_t> StoredPng(int width, int height, const uint8_t* pixels, const uint8_t (*rgb)[3]);
