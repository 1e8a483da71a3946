// The desktop icon, made from the show's own art: a square of the greetings' plasma at a fixed
// moment of the seed-1 show, reduced by area averaging to 128x128 RGB. Build-time tool only.
#include <png.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "host/session/headless_host.h"
#include "host/session/session.h"
#include "host/session/show_link.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace {
constexpr int32_t artTick = 10200;              // the plasma behind a greeting
constexpr int cropX = 420, cropY = 100, cropSide = 200;
constexpr int iconSide = 128;

// The screen at the art's tick; then the show is asked to end.
struct ScreenAt : VideoSink {
  std::vector<uint8_t> pixels;
  uint8_t rgb[256][3] = {};
  void AfterTick(Session& session) override {
    if (!pixels.empty() || !ShowClockRunning() || ShowClockNow() < artTick) return;
    pixels.resize(screenBytes);
    PcSnapshotIndexed(pixels.data(), rgb);
    session.RequestEnd();
  }
};

// Each icon pixel: the mean of the screen pixels whose centres fall in its square.
std::vector<uint8_t> Reduce(const ScreenAt& screen) {
  std::vector<uint8_t> icon(iconSide * iconSide * 3);
  for (int y = 0; y < iconSide; ++y) {
    for (int x = 0; x < iconSide; ++x) {
      int sum[3] = {0, 0, 0}, count = 0;
      for (int sy = y * cropSide / iconSide; sy < (y + 1) * cropSide / iconSide; ++sy)
        for (int sx = x * cropSide / iconSide; sx < (x + 1) * cropSide / iconSide; ++sx, ++count)
          for (int c = 0; c < 3; ++c) sum[c] += screen.rgb[screen.pixels[(cropY + sy) * screenWidth + cropX + sx]][c];
      for (int c = 0; c < 3; ++c) icon[(y * iconSide + x) * 3 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return icon;
}

bool WriteRgbPng(const char* path, const std::vector<uint8_t>& rgb) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, iconSide, iconSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < iconSide; ++y) png_write_row(png, rgb.data() + y * iconSide * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_generator OUTPUT.png\n");
    return 2;
  }
  const char* arguments[] = {"tavo"};
  SetArguments(1, arguments);
  randomizeFixed = true;
  randomizeSeed = 1;
  consoleSink = [](std::string_view) {};
  PortOptions options;
  options.headless = true;
  VirtualTime time(options.fps);
  ScreenAt screen;
  Session session(options, {time, {&screen}});
  session.Run();
  if (screen.pixels.empty() || !WriteRgbPng(argv[1], Reduce(screen))) {
    std::fprintf(stderr, "icon_generator: cannot make %s\n", argv[1]);
    return 1;
  }
  return 0;
}
