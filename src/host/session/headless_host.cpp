// The virtual time source and the headless configuration of the session (with screenshots,
// and the benchmark's report when asked for).
#include "host/session/headless_host.h"

#include <cstdio>

#include "host/session/benchmark.h"
#include "host/session/fingerprint.h"
#include "host/session/screenshots.h"
#include "pc/time_ratio.h"
#include "platform/runtime.h"

namespace {
VirtualTime* linked = nullptr;  // the machine's clock: its link is plain functions

VirtualTime& SharedClock() {
  static VirtualTime shared(0);
  return shared;
}
}  // namespace

// The machine outlives a session: its clock goes on from the same moment on the shared one.
VirtualTime::~VirtualTime() {
  if (linked != this || this == &SharedClock()) return;
  VirtualTime& shared = SharedClock();
  shared.fps_ = fps_;
  shared.now_ = now_;
  shared.frameObserver_ = nullptr;
  shared.observerFps_ = 0;
  linked = &shared;
}

PcTime VirtualTime::LinkNow() { return linked->now_; }

void VirtualTime::LinkIdle() { linked->AdvanceTo(PcNextEvent(linked->now_)); }

void VirtualTime::LinkPresentWait() {
  VirtualTime& t = *linked;
  if (t.onPresent) t.onPresent();
  if (t.fps_ > 0) t.AdvanceTo(PcNextFrameSlot(t.now_, t.fps_));
}

void VirtualTime::LinkKeyboardPolled() {
  VirtualTime& t = *linked;
  if (t.onKeyboardPoll) t.onKeyboardPoll();
  t.AdvanceTo(t.now_ + headlessPollCost);
}

PcHostLink VirtualTime::HostLink() { return {LinkNow, LinkIdle, LinkPresentWait, LinkKeyboardPolled}; }

void VirtualTime::Link() {
  linked = this;
  now_ = 0;
  nextObservedFrame_ = 0;
  observerFps_ = 0;
  frameObserver_ = nullptr;
  done_ = false;
  PcLinkHost(HostLink());
}

void VirtualTime::Attach(const PcHostObservers& observers) {
  Link();
  PcAttachHost(HostLink(), observers);
}

void VirtualTime::Start(std::function<int()> program) {
  status_ = program();
  done_ = true;
}

int VirtualTime::Finish() {
  frameObserver_ = nullptr;
  observerFps_ = 0;
  return status_;
}

bool VirtualTime::ObserveFrameSlots(int fps, std::function<void(uint64_t)> observer) {
  observerFps_ = fps;
  frameObserver_ = std::move(observer);
  nextObservedFrame_ = 0;
  return true;
}

PcTime VirtualTime::ObservedFrameTime(uint64_t n) const {  // ceil(n * pitInputHz / fps): no drift
  return ScaleUp(n, pitInputHz, static_cast<uint64_t>(observerFps_));
}

void VirtualTime::AdvanceTo(PcTime t) {
  for (;;) {
    const PcTime tick = PcNextTick();
    const bool observing = frameObserver_ && observerFps_ > 0;
    const PcTime frame = observing ? ObservedFrameTime(nextObservedFrame_) : ~PcTime{0};
    if (frame <= t && frame <= tick) {
      now_ = frame;
      frameObserver_(nextObservedFrame_++);
    } else if (tick <= t) {
      now_ = tick;  // the tick sees its own moment
      PcRunTicksUntil(now_);
    } else {
      break;
    }
  }
  if (t > now_) now_ = t;
}

// Frame slots up to t were observed where the state was taken: the next one is after t.
void VirtualTime::Restored(PcTime t) {
  now_ = t;
  if (observerFps_ <= 0) return;
  nextObservedFrame_ = ScaleDown(t, static_cast<uint64_t>(observerFps_), pitInputHz);
  while (ObservedFrameTime(nextObservedFrame_) <= t) ++nextObservedFrame_;
}

void AttachHeadlessHost(int fps) {
  VirtualTime& shared = SharedClock();
  shared.fps_ = fps;
  shared.Link();
}

void HeadlessAdvanceTo(PcTime t) {
  if (linked) linked->AdvanceTo(t);
}

PcTime HeadlessNow() { return linked ? linked->Now() : 0; }

int RunHeadless(PortOptions& options) {
  VirtualTime time(options.fps);
  ScreenshotSink screenshots(options);
  Benchmark benchmark;
  if (options.benchmark) time.onKeyboardPoll = [&benchmark] { benchmark.Poll(); };
  Session session(options, {time, {&screenshots}});
  if (options.benchmark) benchmark.Start();
  if (options.fingerprint) FingerprintStart(), time.onPresent = FingerprintPresent;
  const int status = session.Run();
  if (options.benchmark) benchmark.Report();
  if (options.fingerprint) {
    FlushOutput();
    std::fputs(FingerprintLines().c_str(), stdout);
  }
  return status;
}
