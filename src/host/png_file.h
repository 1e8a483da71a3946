// PNG files the port writes (screenshots, content sheets): 8-bit rows, grey or indexed.
#pragma once

#include <cstdint>
#include <string>

// 8-bit PNG: grey when rgb is null, else indexed with the 256 colours given.
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* pixels,
                  const uint8_t (*rgb)[3], std::string& error);
// A 640x400 screen.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*rgb)[3],
                     std::string& error);
