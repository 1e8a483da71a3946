// PNG files where libpng is not at hand (the WebAssembly build): the same 8-bit grey or
// indexed images as png_file.cpp, pHYs included, their rows in stored (uncompressed) deflate
// blocks, written whole through OutputFile.
#include <cstdio>
#include <vector>

#include "host/files/output_file.h"
#include "host/files/png_file.h"
#include "host/web/png_stored.h"

namespace {
uint32_t Crc(const uint8_t* bytes, size_t count, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

void PutBig(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBig(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig(out, ~Crc(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    z.push_back(at + n == raw.size() ? 1 : 0);
    const uint8_t len[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                            static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)};
    z.insert(z.end(), len, len + 4);
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (const uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  PutBig(z, b << 16 | a);
  return z;
}
}  // namespace

std::vector<uint8_t> StoredPng(int width, int height, const uint8_t* pixels, const uint8_t (*rgb)[3]) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header, physical;
  PutBig(header, static_cast<uint32_t>(width));
  PutBig(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, static_cast<uint8_t>(rgb ? 3 : 0), 0, 0, 0});
  PutChunk(png, "IHDR", header);
  if (rgb) PutChunk(png, "PLTE", std::vector<uint8_t>(&rgb[0][0], &rgb[0][0] + 768));
  PutBig(physical, pngPixelsPerUnitX);
  PutBig(physical, pngPixelsPerUnitY);
  physical.push_back(0);  // unit unknown
  PutChunk(png, "pHYs", physical);
  std::vector<uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    rows.insert(rows.end(), pixels + y * width, pixels + (y + 1) * width);
  }
  PutChunk(png, "IDAT", StoredZlib(rows));
  PutChunk(png, "IEND", {});
  return png;
}

bool EncodePng(OutputFile& file, int width, int height, const uint8_t* pixels, const uint8_t (*rgb)[3]) {
  const std::vector<uint8_t> png = StoredPng(width, height, pixels, rgb);
  return file.Write(png.data(), png.size());
}

bool WritePngFile(const std::string& path, int width, int height, const uint8_t* pixels,
                  const uint8_t (*rgb)[3], std::string& error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  EncodePng(file, width, height, pixels, rgb);
  return file.Commit(error);  // says why a write failed
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*rgb)[3],
                     std::string& error) {
  return WritePngFile(path, 640, 400, pixels, rgb, error);
}
