// What every host does for the port's options: Esc held from a show tick on, screenshots of
// the screen as seen (video memory through the DAC) when the show clock reaches a tick.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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
    static uint8_t pixels[screenBytes];
    uint8_t rgb[256][3];
    PcSnapshotIndexed(pixels, rgb);
    std::string error;
    if (!WriteIndexedPng(shot.path, pixels, rgb, error)) std::fprintf(stderr, "tavo: screenshot: %s\n", error.c_str());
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
