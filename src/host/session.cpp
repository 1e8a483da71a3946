// What every host does for the port's options: Esc held from a show tick on, screenshots of
// the screen as seen (video memory through the DAC) when the show clock reaches a tick.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>
#include <unistd.h>

#include "host/host.h"
#include "show/show.h"

namespace {
PortOptions* session = nullptr;

uint8_t StopAtFilter(uint8_t code) {
  return session && session->stopAt >= 0 && showClock >= session->stopAt ? 0x01 : code;
}

void TakeDueScreenshots() {
  if (!showClocksStarted) return;
  for (ScreenshotRequest& shot : session->screenshots) {
    if (shot.taken || showClock < shot.tick) continue;
    shot.taken = true;
    static uint8_t pixels[256000];
    uint8_t rgb[256][3];
    PcSnapshotIndexed(pixels, rgb);
    std::string error;
    if (!WriteIndexedPng(shot.path, pixels, rgb, error)) std::fprintf(stderr, "tavo: %s\n", error.c_str());
  }
}
}  // namespace

void InstallSessionObservers(PortOptions& options) {
  session = &options;
  keyboardFilter = options.stopAt >= 0 ? StopAtFilter : nullptr;
  pcAfterTick = options.screenshots.empty() ? nullptr : TakeDueScreenshots;
}

bool CheckWritable(const std::string& path, std::string& error, const char* what) {
  const bool existed = access(path.c_str(), F_OK) == 0;
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) {
    error = std::string("cannot write ") + what + " file '" + path + "' (" + std::strerror(errno) + ")";
    return false;
  }
  std::fclose(f);
  if (!existed) std::remove(path.c_str());
  return true;
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*rgb)[3],
                     std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write screenshot file '" + path + "'";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = "failed writing screenshot file '" + path + "'";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, 640, 400, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {rgb[i][0], rgb[i][1], rgb[i][2]};
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < 400; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * 640));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool ok = std::fclose(file) == 0;
  if (!ok) error = "failed writing screenshot file '" + path + "'";
  return ok;
}
