// The real time source: machine time is the steady clock since attaching. The program runs on
// a thread of its own, the timer ticks on another at absolute deadlines; busy-waits sleep
// until the next tick or retrace edge, presented frames until the next frame slot.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/session.h"

class RealTime : public TimeSource {
 public:
  explicit RealTime(int fps) : fps_(fps) {}
  ~RealTime() override;
  void Attach(const PcHostObservers& observers) override;
  void Start(std::function<int()> program) override;
  bool Done() const override { return done_.load(); }
  int Finish() override;

 private:
  using Clock = std::chrono::steady_clock;
  static PcTime LinkNow();
  static void LinkIdle();
  static void LinkPresentWait();
  static void NoCost() {}
  Clock::time_point At(PcTime t) const;
  void TickLoop();

  int fps_;                        // frame slots a second for presented images; 0 = no pacing
  Clock::time_point start_;        // machine time 0
  std::mutex wakeLock_;
  std::condition_variable wake_;   // notified after every tick and at the program's end
  std::atomic<bool> stopTicks_{false};
  std::atomic<bool> done_{false};  // the program has ended
  int status_ = 0;                 // its exit status, once done
  std::thread ticks_, program_;
};
