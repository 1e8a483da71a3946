// Real time for the window host (and any host with a thread to spare for the program), with
// its pause and its seeks. Seeking mirrors the headless host's waits step for step, so a seek
// lands on the very machine state a headless run has there.
#include "host/session/real_time.h"

#include <cstdio>
#include <system_error>

#include "host/session/headless_host.h"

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

PcTime RealTime::NowLocked(Clock::time_point at) const {
  if (mode_ != Mode::real) return base_;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at - anchor_).count();
  return base_ + PcTimeFromNanos(ns > 0 ? static_cast<uint64_t>(ns) : 0);
}

RealTime::Clock::time_point RealTime::At(PcTime t) const {
  return anchor_ + std::chrono::nanoseconds(t > base_ ? PcNanosFromTime(t - base_) : 0);
}

PcTime RealTime::LinkNow() {
  if (!linked) return stoppedAt;
  std::lock_guard<std::mutex> lock(linked->clockLock_);
  return linked->NowLocked(Clock::now());
}

// On the program's thread: time moves to t as on the headless host, each tick at its own
// moment, until t or the end of the seek (real time goes on from that tick).
void RealTime::AdvanceSeeking(PcTime t) {
  for (;;) {
    const PcTime tick = PcNextTick();
    {
      std::lock_guard<std::mutex> lock(clockLock_);
      if (mode_ != Mode::seeking) return;
      if (tick > t) {
        if (t > base_) base_ = t;
        return;
      }
      base_ = tick;
    }
    PcRunTicksUntil(tick);
    std::lock_guard<std::mutex> lock(clockLock_);
    if (mode_ != Mode::seeking || !seekReached_ || !seekReached_()) continue;
    seekReached_ = nullptr;
    anchor_ = Clock::now();
    mode_ = pauseAfterSeek_ ? Mode::paused : Mode::real;
    pauseAfterSeek_ = false;
    wake_.notify_all();
    return;
  }
}

// Busy-waits sleep until the next tick or retrace edge, whichever comes first; paused, until
// anything changes.
void RealTime::LinkIdle() {
  if (!linked) return;
  RealTime& r = *linked;
  std::unique_lock<std::mutex> lock(r.clockLock_);
  if (r.mode_ == Mode::seeking) {
    const PcTime next = PcNextEvent(r.base_);
    lock.unlock();
    r.AdvanceSeeking(next);
  } else if (r.mode_ == Mode::paused) {
    r.wake_.wait(lock);
  } else {
    const PcTime next = PcNextEvent(r.NowLocked(Clock::now()));
    r.wake_.wait_until(lock, r.At(next));
  }
}

void RealTime::LinkPresentWait() {
  if (!linked || linked->fps_ <= 0) return;
  RealTime& r = *linked;
  std::unique_lock<std::mutex> lock(r.clockLock_);
  const PcTime slot = PcNextFrameSlot(r.NowLocked(Clock::now()), r.fps_);
  for (;;) {
    if (r.mode_ == Mode::seeking) {
      lock.unlock();
      r.AdvanceSeeking(slot);
      lock.lock();
      if (r.mode_ == Mode::seeking) return;
    } else if (r.mode_ == Mode::paused) {
      r.wake_.wait(lock);
    } else {
      if (r.NowLocked(Clock::now()) >= slot) return;
      r.wake_.wait_until(lock, r.At(slot));
    }
  }
}

// A poll costs what it costs headless while seeking, nothing in real time.
void RealTime::LinkKeyboardPolled() {
  if (!linked) return;
  RealTime& r = *linked;
  PcTime until = 0;
  {
    std::lock_guard<std::mutex> lock(r.clockLock_);
    if (r.mode_ != Mode::seeking) return;
    until = r.base_ + headlessPollCost;
  }
  r.AdvanceSeeking(until);
}

void RealTime::Attach(const PcHostObservers& observers) {
  linked = this;
  {
    std::lock_guard<std::mutex> lock(clockLock_);
    anchor_ = Clock::now();
    base_ = 0;
    mode_ = seekBeforeAttach_ ? Mode::seeking : Mode::real;
    seekBeforeAttach_ = false;
    pauseAfterSeek_ = false;
  }
  done_ = false;
  stopTicks_ = false;
  PcAttachHost({LinkNow, LinkIdle, LinkPresentWait, LinkKeyboardPolled}, observers);
}

void RealTime::Seek(std::function<bool()> reached) {
  std::lock_guard<std::mutex> lock(clockLock_);
  seekReached_ = std::move(reached);
  if (linked != this) {
    seekBeforeAttach_ = true;
    return;
  }
  if (mode_ == Mode::real) base_ = NowLocked(Clock::now());
  if (mode_ == Mode::paused) pauseAfterSeek_ = true;
  mode_ = Mode::seeking;
  wake_.notify_all();
}

// On the program's thread between two runs, while seeking: the headless host's power-on.
void RealTime::PowerOnAgain(const PcHostObservers& observers) {
  {
    std::lock_guard<std::mutex> lock(clockLock_);
    base_ = 0;
  }
  PcAttachHost({LinkNow, LinkIdle, LinkPresentWait, LinkKeyboardPolled}, observers);
}

void RealTime::Restored(PcTime t) {
  std::lock_guard<std::mutex> lock(clockLock_);
  base_ = t;
  anchor_ = Clock::now();
}

void RealTime::Pause(bool on) {
  std::lock_guard<std::mutex> lock(clockLock_);
  if (mode_ == Mode::seeking) {
    pauseAfterSeek_ = on;
    return;
  }
  const auto now = Clock::now();
  if (on && mode_ == Mode::real) base_ = NowLocked(now), mode_ = Mode::paused;
  if (!on && mode_ == Mode::paused) anchor_ = now, mode_ = Mode::real;
  wake_.notify_all();
}

bool RealTime::Paused() const {
  std::lock_guard<std::mutex> lock(clockLock_);
  return mode_ == Mode::paused || (mode_ == Mode::seeking && pauseAfterSeek_);
}

void RealTime::TickLoop() {
  while (!stopTicks_.load()) {
    const PcTime due = PcNextTick();
    PcTime now = 0;
    Clock::time_point target;
    {
      std::unique_lock<std::mutex> lock(clockLock_);
      if (mode_ != Mode::real) {  // paused, or the program delivers its own ticks
        wake_.wait_for(lock, std::chrono::milliseconds(2));
        continue;
      }
      now = NowLocked(Clock::now());
      target = At(due);
    }
    if (now >= due) {
      if (PcDeliverDueTick(now)) wake_.notify_all();
      continue;
    }
    // Short sleeps: a reprogrammed timer may bring the next deadline forward.
    const auto limit = Clock::now() + std::chrono::milliseconds(2);
    std::this_thread::sleep_until(target < limit ? target : limit);
  }
}

// A thread that cannot be made (a process limit) ends the run with one line and status 1.
void RealTime::Start(std::function<int()> program) {
  try {
    ticks_ = std::thread([this] { TickLoop(); });
    program_ = std::thread([this, program = std::move(program)] {
      status_ = program();
      done_ = true;
      wake_.notify_all();
    });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "tavo: cannot start a thread: %s\n", e.code().message().c_str());
    status_ = 1;
    done_ = true;
    wake_.notify_all();
  }
}

// A paused machine goes on, so the program can end.
int RealTime::Finish() {
  Pause(false);
  if (program_.joinable()) program_.join();
  stopTicks_ = true;
  if (ticks_.joinable()) ticks_.join();
  return status_;
}
