// Screenshots at show ticks; a file that cannot be written is reported and the show goes on.
#include "host/screenshots.h"

#include <cstdio>

#include "host/png_file.h"
#include "host/show_link.h"
#include "platform/machine.h"

void ScreenshotSink::AfterTick(Session&) {
  if (shots_.empty() || !ShowClockRunning()) return;
  for (ScreenshotRequest& shot : shots_) {
    if (shot.taken || ShowClockNow() < shot.tick) continue;
    shot.taken = true;
    pixels_.resize(screenBytes);
    uint8_t rgb[256][3];
    PcSnapshotIndexed(pixels_.data(), rgb);
    std::string error;
    if (!WriteIndexedPng(shot.path, pixels_.data(), rgb, error))
      std::fprintf(stderr, "tavo: screenshot: %s\n", error.c_str());
  }
}
