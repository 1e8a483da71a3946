// Screenshots at show ticks. A file that cannot be written is reported at once and the show
// goes on; the run's status says it failed, as it does for ticks never reached.
#include "host/session/screenshots.h"

#include <cstdio>

#include "host/files/message_text.h"
#include "host/files/png_file.h"
#include "host/session/show_link.h"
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
    if (!WriteIndexedPng(shot.path, pixels_.data(), rgb, error)) {
      std::fprintf(stderr, "tavo: screenshot at tick %d not written: %s\n", static_cast<int>(shot.tick),
                   error.c_str());
      failed_ = true;
    }
  }
}

void ScreenshotSink::Finished(Session&) {
  const int32_t reached = ShowClockRunning() ? ShowClockNow() : -1;
  for (const ScreenshotRequest& shot : shots_) {
    if (shot.taken) continue;
    if (reached < 0)
      std::fprintf(stderr, "tavo: screenshot at tick %d not taken: the show never started (%s not written)\n",
                   static_cast<int>(shot.tick), Quoted(shot.path).c_str());
    else
      std::fprintf(stderr, "tavo: screenshot at tick %d not taken: the run ended at tick %d (%s not written)\n",
                   static_cast<int>(shot.tick), static_cast<int>(reached), Quoted(shot.path).c_str());
    failed_ = true;
  }
}
