// Real time for the window host (and any host with a thread to spare for the program).
#include "host/real_time.h"

namespace {
RealTime* linked = nullptr;  // the machine's clock: its link is plain functions
PcTime stoppedAt = 0;        // machine time when the linked source went away: it stands still
}  // namespace

RealTime::~RealTime() {
  if (program_.joinable() || ticks_.joinable()) Finish();
  if (linked != this) return;
  stoppedAt = LinkNow();
  linked = nullptr;
}

PcTime RealTime::LinkNow() {
  if (!linked) return stoppedAt;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - linked->start_);
  return PcTimeFromNanos(static_cast<uint64_t>(ns.count()));
}

RealTime::Clock::time_point RealTime::At(PcTime t) const {
  return start_ + std::chrono::nanoseconds(PcNanosFromTime(t));
}

// Busy-waits sleep until the next tick or retrace edge, whichever comes first.
void RealTime::LinkIdle() {
  if (!linked) return;
  RealTime& r = *linked;
  const PcTime next = PcNextEvent(LinkNow());
  std::unique_lock<std::mutex> lock(r.wakeLock_);
  r.wake_.wait_until(lock, r.At(next));
}

void RealTime::LinkPresentWait() {
  if (!linked) return;
  RealTime& r = *linked;
  if (r.fps_ > 0) std::this_thread::sleep_until(r.At(PcNextFrameSlot(LinkNow(), r.fps_)));
}

void RealTime::Attach(const PcHostObservers& observers) {
  linked = this;
  start_ = Clock::now();
  done_ = false;
  stopTicks_ = false;
  PcAttachHost({LinkNow, LinkIdle, LinkPresentWait, NoCost}, observers);
}

void RealTime::TickLoop() {
  while (!stopTicks_.load()) {
    const PcTime due = PcNextTick();
    if (LinkNow() >= due) {
      if (PcDeliverDueTick(LinkNow())) wake_.notify_all();
      continue;
    }
    // Short sleeps: a reprogrammed timer may bring the next deadline forward.
    const auto limit = Clock::now() + std::chrono::milliseconds(2);
    const auto target = At(due);
    std::this_thread::sleep_until(target < limit ? target : limit);
  }
}

void RealTime::Start(std::function<int()> program) {
  ticks_ = std::thread([this] { TickLoop(); });
  program_ = std::thread([this, program = std::move(program)] {
    status_ = program();
    done_ = true;
    wake_.notify_all();
  });
}

int RealTime::Finish() {
  if (program_.joinable()) program_.join();
  stopTicks_ = true;
  if (ticks_.joinable()) ticks_.join();
  return status_;
}
