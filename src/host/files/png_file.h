// PNG files the port writes (screenshots, content sheets): 8-bit rows, grey or indexed, whole
// or not at all (through OutputFile). Every image is of the show's screen pixels, shown on a
// 4:3 display at 640x400, so each says its pixels are 5:6 wide to tall.
#pragma once

#include <cstdint>
#include <string>

class OutputFile;

// 640x400 filling a 4:3 display: a pixel is 1/640 of the width and 1/400 of the height, so
// 5:6 wide to tall; pHYs says so as 6 pixels a unit across and 5 down (unit unknown).
constexpr uint32_t pngPixelsPerUnitX = 6, pngPixelsPerUnitY = 5;

// The image encoded into an open file; false when it failed (a write failure the file keeps).
bool EncodePng(OutputFile& file, int width, int height, const uint8_t* pixels, const uint8_t (*rgb)[3]);
// 8-bit PNG: grey when rgb is null, else indexed with the 256 colours given. False with the
// reason in error; then nothing new is left at path.
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* pixels,
                  const uint8_t (*rgb)[3], std::string& error);
// A 640x400 screen.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*rgb)[3],
                     std::string& error);
