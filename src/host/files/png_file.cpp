// PNG files the port writes (screenshots, content sheets): libpng encoding into an
// OutputFile, so a failed write leaves nothing behind.
#include "host/files/png_file.h"

#include <png.h>

#include "host/files/output_file.h"

namespace {
// Hands libpng's output to the OutputFile given to png_set_write_fn. png_error does not return: it
// calls Quietly, which jumps back to the setjmp in EncodePng, so a failed write ends the encoding
// there.
void WriteToFile(png_structp png, png_bytep data, png_size_t size) {
  if (!static_cast<OutputFile*>(png_get_io_ptr(png))->Write(data, size)) png_error(png, "write failed");
}

// With a null flush function libpng would use its own, which takes the io pointer for a FILE.
void FlushNothing(png_structp) {}

// libpng would print its own lines; the caller reports the failure once.
[[noreturn]] void Quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool EncodePng(OutputFile& file, int width, int height, const uint8_t* pixels, const uint8_t (*rgb)[3]) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Quietly, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // setjmp gives 0 when first reached; a later libpng error comes back here with 1 and takes the
  // failure branch. The destroy call accepts a null png or info, so one branch serves all three
  // failures.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &file, WriteToFile, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               rgb ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, pngPixelsPerUnitX, pngPixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
  if (rgb) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {rgb[i][0], rgb[i][1], rgb[i][2]};
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  // Rows lie end to end without padding: row 2 of a 640-wide image starts at byte 1280.
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePngFile(const std::string& path, int width, int height, const uint8_t* pixels,
                  const uint8_t (*rgb)[3], std::string& error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  if (EncodePng(file, width, height, pixels, rgb)) return file.Commit(error);
  file.Abandon("cannot encode the PNG image", error);
  return false;
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*rgb)[3],
                     std::string& error) {
  return WritePngFile(path, 640, 400, pixels, rgb, error);
}
