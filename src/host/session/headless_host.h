// The headless host: virtual time, no window, no audio device. Time moves only where the
// machine waits: to the next tick or retrace edge in a busy-wait, to the next frame slot after
// a presented image, and by a small fixed cost per keyboard poll, so every loop progresses.
// For a given seed a run is the same every time.
#pragma once

#include <functional>

#include "host/session/options.h"
#include "host/session/session.h"

constexpr PcTime headlessPollCost = 1193;  // one keyboard poll costs about 1 ms of virtual time

class VirtualTime : public TimeSource {
 public:
  explicit VirtualTime(int fps) : fps_(fps) {}
  ~VirtualTime() override;
  // Called at every keyboard poll, before its cost is charged (the benchmark's feed).
  std::function<void()> onKeyboardPoll;
  // Called at every presented image, before its frame-slot wait (the fingerprint's feed).
  std::function<void()> onPresent;

  // Becomes the machine's clock at time 0 without powering it on (tests power on themselves).
  void Link();
  void Attach(const PcHostObservers& observers) override;
  void Start(std::function<int()> program) override;
  bool Done() const override { return done_; }
  int Finish() override;
  bool ObserveFrameSlots(int fps, std::function<void(uint64_t)> observer) override;
  // Events in time order: an observed frame at the same moment as a tick sees the machine
  // before that tick.
  void AdvanceTo(PcTime t) override;
  PcTime Now() const { return now_; }
  void Restored(PcTime t) override;

 private:
  friend void AttachHeadlessHost(int fps);
  static PcHostLink HostLink();
  static PcTime LinkNow();
  static void LinkIdle();
  static void LinkPresentWait();
  static void LinkKeyboardPolled();
  PcTime ObservedFrameTime(uint64_t n) const;

  int fps_;                 // frame slots a second for presented images; 0 = no pacing
  PcTime now_ = 0;          // machine time
  bool done_ = false;       // the program has ended
  int status_ = 0;          // its exit status
  int observerFps_ = 0;     // frame slots observed a second; 0 = none
  std::function<void(uint64_t)> frameObserver_;
  uint64_t nextObservedFrame_ = 0;
};

// For tests and tools that drive the machine by hand: one process-wide virtual clock.
// AttachHeadlessHost links it (no power-on); the others act on whichever VirtualTime is linked.
void AttachHeadlessHost(int fps);
void HeadlessAdvanceTo(PcTime t);
PcTime HeadlessNow();

// Runs the whole show headless with the given options (--benchmark included); the exit status.
int RunHeadless(PortOptions& options);
