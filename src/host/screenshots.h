// The screenshot sink: the screen as seen (video memory through the DAC) written as a PNG
// when the show clock first reaches each requested tick.
#pragma once

#include <vector>

#include "host/options.h"
#include "host/session.h"

class ScreenshotSink : public VideoSink {
 public:
  explicit ScreenshotSink(PortOptions& options) : shots_(options.screenshots) {}
  void AfterTick(Session&) override;

 private:
  std::vector<ScreenshotRequest>& shots_;  // the options' requests; taken ones are marked
  std::vector<uint8_t> pixels_;            // the screen's indices, 640x400
};
