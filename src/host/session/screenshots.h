// The screenshot sink: the screen as seen (video memory through the DAC) written as a PNG
// when the show clock first reaches each requested tick. A shot that cannot be written, or a
// tick the run never reaches, fails the run.
#pragma once

#include <vector>

#include "host/session/options.h"
#include "host/session/session.h"

class ScreenshotSink : public VideoSink {
 public:
  explicit ScreenshotSink(PortOptions& options) : shots_(options.screenshots) {}
  void AfterTick(Session&) override;
  void Finished(Session&) override;
  bool Failed() const override { return failed_; }

 private:
  std::vector<ScreenshotRequest>& shots_;  // the options' requests; taken ones are marked
  std::vector<uint8_t> pixels_;            // the screen's indices, 640x400
  bool failed_ = false;                    // a shot was not written (said on stderr)
};
