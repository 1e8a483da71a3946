// The real time source: machine time follows the steady clock. The program runs on a thread
// of its own, the timer ticks on another at absolute deadlines; busy-waits sleep until the
// next tick or retrace edge, presented frames until the next frame slot. Machine time can
// stand still (pause) or run virtual for a while (a seek), ticks then delivered in the
// program's own waits exactly as on the headless host, and real time going on from there.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/session/session.h"

class RealTime : public TimeSource {
 public:
  explicit RealTime(int fps) : fps_(fps) {}
  ~RealTime() override;
  void Attach(const PcHostObservers& observers) override;
  void Start(std::function<int()> program) override;
  bool Done() const override { return done_.load(); }
  int Finish() override;
  void Seek(std::function<bool()> reached) override;
  void PowerOnAgain(const PcHostObservers& observers) override;
  void Restored(PcTime t) override;
  void Pause(bool on) override;
  bool Paused() const override;

 private:
  using Clock = std::chrono::steady_clock;
  enum class Mode { real, seeking, paused };
  static PcTime LinkNow();
  static void LinkIdle();
  static void LinkPresentWait();
  static void LinkKeyboardPolled();
  PcTime NowLocked(Clock::time_point at) const;
  Clock::time_point At(PcTime t) const;  // with clockLock_ held, in real mode
  void AdvanceSeeking(PcTime t);
  void TickLoop();

  int fps_;                        // frame slots a second for presented images; 0 = no pacing
  mutable std::mutex clockLock_;   // the fields below up to wake_
  Mode mode_ = Mode::real;
  PcTime base_ = 0;                // machine time at anchor_ (real), or where it stands
  Clock::time_point anchor_;       // the steady clock at base_ (real mode)
  bool pauseAfterSeek_ = false;    // a pause asked for while seeking: taken when it ends
  bool seekBeforeAttach_ = false;  // the next Attach starts seeking at machine time 0
  std::function<bool()> seekReached_;  // while seeking: the end of the seek
  std::condition_variable wake_;   // after every tick, a mode change and the program's end
  std::atomic<bool> stopTicks_{false};
  std::atomic<bool> done_{false};  // the program has ended
  int status_ = 0;                 // its exit status, once done
  std::thread ticks_, program_;
};
