// Shared test helpers: a fresh headless machine, a whole headless show, captured console
// text, output paths under the build directory, and golden-image comparison (a missing
// reference or a mismatch writes the actual image into the build's test output, named in the
// failure, for review).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <png.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "host/command/command_line.h"
#include "host/host.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "show/show.h"

namespace test_support {

// The build's test output folder (created on first use); tests write nowhere else.
inline std::string TestOutputRoot() {
  const std::filesystem::path root = TAVO_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(root);
  return root.string();
}

// A fresh, empty folder for the running test, unique to its name and process.
inline std::string TestOutputDir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string leaf = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char& c : leaf)
    if (c == '/') c = '_';
  const std::filesystem::path dir =
      std::filesystem::path(TestOutputRoot()) / (leaf + "." + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline std::string& CapturedText() {
  static std::string text;
  return text;
}
inline void CaptureSink(std::string_view utf8) { CapturedText().append(utf8); }

// Power-on machine on the headless host, show state as freshly loaded, console captured.
inline void FreshMachine(int fps = 50) {
  AttachHeadlessHost(fps);
  ResetShowState();
  CapturedText().clear();
  consoleSink = CaptureSink;
}

// Parses `tavo ARGUMENTS` into the one options record the observers point at, and hands the
// show its command line and seed as main does. Returns null (after a failure) on a bad option.
inline PortOptions* ParseAsMain(const std::vector<std::string>& arguments) {
  static PortOptions options;
  options = PortOptions{};
  std::vector<const char*> argv{"tavo"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  std::string error;
  if (!ParsePortOptions(static_cast<int>(argv.size()), argv.data(), options, error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  HandOptionsToShow(options);
  return &options;
}

// Runs the whole program headless, as `tavo --headless [options] [args]`, the card at cardBase.
// Returns the exit status; the console text is in CapturedText().
// RunPrepared runs on the machine as the test left it, e.g. after FreshMachine and stand-ins
// for scene steps (which a fresh machine would put back).
inline int RunPrepared(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "--headless");
  PortOptions* options = ParseAsMain(arguments);
  return options ? RunHeadless(*options) : -1;
}

inline int RunShow(std::vector<std::string> arguments, uint16_t cardBase = 0x220) {
  FreshMachine();
  PcPlaceSoundCard(cardBase);
  return RunPrepared(std::move(arguments));
}

inline bool ReadIndexedPng(const std::string& path, std::vector<uint8_t>& pixels,
                           std::vector<uint8_t>& rgb, int& width, int& height) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  rgb.clear();
  for (int i = 0; i < count; ++i) rgb.insert(rgb.end(), {colours[i].red, colours[i].green, colours[i].blue});
  pixels.assign(static_cast<size_t>(width * height), 0);
  for (int y = 0; y < height; ++y) png_read_row(png, pixels.data() + y * width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// Compares a 640x400 image (indices plus 256 RGB entries, 8-bit) with tests/golden/NAME.png.
inline void ExpectMatchesGolden(const std::string& name, const uint8_t* pixels, const uint8_t (*rgb)[3]) {
  const std::string path = std::string(TAVO_GOLDEN_DIR) + "/" + name + ".png";
  std::vector<uint8_t> goldPixels, goldRgb;
  int w = 0, h = 0;
  std::string error;
  if (!ReadIndexedPng(path, goldPixels, goldRgb, w, h)) {
    const std::string candidate = TestOutputRoot() + "/" + name + ".png";
    WriteIndexedPng(candidate, pixels, rgb, error);
    ADD_FAILURE() << "no reference image " << path << "; wrote " << candidate
                  << " for review (copy it there once it is right)";
    return;
  }
  int differing = 0;
  bool sameSize = w == 640 && h == 400 && goldRgb.size() == 768;
  for (int i = 0; sameSize && i < screenBytes; ++i) {
    const uint8_t a = pixels[i], b = goldPixels[static_cast<size_t>(i)];
    for (int c = 0; c < 3; ++c) differing += rgb[a][c] != goldRgb[static_cast<size_t>(b * 3 + c)] ? 1 : 0;
  }
  if (!sameSize || differing != 0) {
    const std::string actual = TestOutputRoot() + "/" + name + ".actual.png";
    WriteIndexedPng(actual, pixels, rgb, error);
    ADD_FAILURE() << name << ": " << differing << " colour components differ; actual image in " << actual;
  }
}

// The screen as seen right now (video memory through the DAC) against a golden image.
inline void ExpectScreenMatchesGolden(const std::string& name) {
  static uint8_t pixels[screenBytes];
  uint8_t rgb[256][3];
  PcSnapshotIndexed(pixels, rgb);
  ExpectMatchesGolden(name, pixels, rgb);
}

}  // namespace test_support
