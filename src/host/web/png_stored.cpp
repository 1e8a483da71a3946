// PNG files where libpng is not at hand (the WebAssembly build): the same 8-bit grey or
// indexed images as png_file.cpp, pHYs included, their rows in stored (uncompressed) deflate
// blocks, written whole through OutputFile.
#include <cstdio>
#include <cstring>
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

// Writes into a buffer sized beforehand: the file's length follows from the image's.
struct Cursor {
  uint8_t* at;
  void Byte(uint8_t v) { *at++ = v; }
  void Big(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) Byte(static_cast<uint8_t>(v >> shift));
  }
  void Bytes(const uint8_t* bytes, size_t count) {
    if (count > 0) std::memcpy(at, bytes, count);
    at += count;
  }
};

// Length and type; the data follows, then EndChunk's CRC over type and data.
uint8_t* BeginChunk(Cursor& out, uint32_t length, const char* type) {
  out.Big(length);
  uint8_t* start = out.at;
  out.Bytes(reinterpret_cast<const uint8_t*>(type), 4);
  return start;
}

void EndChunk(Cursor& out, const uint8_t* start) {
  out.Big(~Crc(start, static_cast<size_t>(out.at - start)));
}

constexpr size_t storedBlock = 65535;  // the most a stored deflate block holds

// A zlib stream of stored blocks with its Adler-32.
void StoredZlib(Cursor& z, const std::vector<uint8_t>& raw) {
  z.Byte(0x78), z.Byte(0x01);
  size_t at = 0;
  do {
    const size_t n = raw.size() - at < storedBlock ? raw.size() - at : storedBlock;
    z.Byte(at + n == raw.size() ? 1 : 0);
    z.Byte(static_cast<uint8_t>(n)), z.Byte(static_cast<uint8_t>(n >> 8));
    z.Byte(static_cast<uint8_t>(~n)), z.Byte(static_cast<uint8_t>(~n >> 8));
    z.Bytes(raw.data() + at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (const uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  z.Big(b << 16 | a);
}
}  // namespace

std::vector<uint8_t> StoredPng(int width, int height, const uint8_t* pixels, const uint8_t (*rgb)[3]) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<uint8_t> rows(h * (w + 1));
  for (size_t y = 0; y < h; ++y) {  // each row after its filter byte 0 (none)
    if (w > 0) std::memcpy(&rows[y * (w + 1) + 1], pixels + y * w, w);
  }
  const size_t blocks = rows.empty() ? 1 : (rows.size() + storedBlock - 1) / storedBlock;
  const size_t zlib = 2 + 5 * blocks + rows.size() + 4;
  const size_t palette = rgb ? 768 : 0;
  std::vector<uint8_t> png(8 + (12 + 13) + (rgb ? 12 + palette : 0) + (12 + 9) + (12 + zlib) + 12);
  Cursor out{png.data()};
  constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.Bytes(signature, 8);
  const uint8_t* chunk = BeginChunk(out, 13, "IHDR");
  out.Big(static_cast<uint32_t>(width)), out.Big(static_cast<uint32_t>(height));
  const uint8_t kind[5] = {8, static_cast<uint8_t>(rgb ? 3 : 0), 0, 0, 0};
  out.Bytes(kind, 5);
  EndChunk(out, chunk);
  if (rgb) {
    chunk = BeginChunk(out, static_cast<uint32_t>(palette), "PLTE");
    out.Bytes(&rgb[0][0], palette);
    EndChunk(out, chunk);
  }
  chunk = BeginChunk(out, 9, "pHYs");
  out.Big(pngPixelsPerUnitX), out.Big(pngPixelsPerUnitY);
  out.Byte(0);  // unit unknown
  EndChunk(out, chunk);
  chunk = BeginChunk(out, static_cast<uint32_t>(zlib), "IDAT");
  StoredZlib(out, rows);
  EndChunk(out, chunk);
  EndChunk(out, BeginChunk(out, 0, "IEND"));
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
