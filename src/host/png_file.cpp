// PNG files the port writes (screenshots, content sheets): 8-bit rows, grey or indexed.
#include <cstdio>
#include <png.h>

#include "host/png_file.h"

// Encodes 8-bit pixels with libpng straight into the named file, indexed when a palette is given
// and grey otherwise; the 640x400 screen writer below goes through the same function.
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* pixels,
                  const uint8_t (*rgb)[3], std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write '" + path + "'";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in a later call jumps back to this setjmp with a non-zero value, so the
  // clean-up and the message stand in one place.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = "failed writing '" + path + "'";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               rgb ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (rgb) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {rgb[i][0], rgb[i][1], rgb[i][2]};
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a full disk can show here first;
  // success is reported only after it.
  if (std::fclose(file) != 0) {
    error = "failed writing '" + path + "'";
    return false;
  }
  return true;
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*rgb)[3],
                     std::string& error) {
  return WritePngFile(path, 640, 400, pixels, rgb, error);
}
