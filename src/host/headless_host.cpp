// Headless host: no window, no audio device, virtual time. Time moves only where the machine
// waits: to the next tick or retrace edge in a busy-wait, to the next frame slot after a
// presented image, and by a small fixed cost per keyboard poll, so every loop progresses.
// For a given seed a run is the same every time.
#include <cstdio>

#include "host/fingerprint.h"
#include "host/host.h"
#include "platform/runtime.h"
#include "show/show.h"

namespace {
PcTime virtualNow = 0;
int slotsPerSecond = 50;
bool benchmarking = false;
bool fingerprinting = false;

PcTime Now() { return virtualNow; }

void Idle() {
  const PcTime tick = pit.nextTick.load();
  const PcTime edge = PcNextRetraceEdge(virtualNow);
  HeadlessAdvanceTo(tick < edge ? tick : edge);
}

void PresentWait() {
  if (fingerprinting) FingerprintPresent();
  if (slotsPerSecond > 0) HeadlessAdvanceTo(PcNextFrameSlot(virtualNow, slotsPerSecond));
}

void KeyboardPolled() {
  if (benchmarking) BenchmarkPoll();
  HeadlessAdvanceTo(virtualNow + headlessPollCost);
}
}  // namespace

int headlessObserverFps = 0;
void (*headlessFrameObserver)(uint64_t frameIndex) = nullptr;

namespace {
uint64_t nextObservedFrame = 0;

PcTime ObservedFrameTime(uint64_t n) {  // ceil(n * pitInputHz / fps): no drift over the show
  return static_cast<PcTime>((static_cast<PcWide>(n) * pitInputHz + headlessObserverFps - 1) /
                             static_cast<PcWide>(headlessObserverFps));
}
}  // namespace

// Events in time order: an observed frame at the same moment as a tick sees the machine
// before that tick.
void HeadlessAdvanceTo(PcTime t) {
  for (;;) {
    const PcTime tick = pit.nextTick.load();
    const bool observing = headlessFrameObserver && headlessObserverFps > 0;
    const PcTime frame = observing ? ObservedFrameTime(nextObservedFrame) : ~PcTime{0};
    if (frame <= t && frame <= tick) {
      virtualNow = frame;
      headlessFrameObserver(nextObservedFrame++);
    } else if (tick <= t) {
      virtualNow = tick;  // the tick sees its own moment
      PcRunTicksUntil(virtualNow);
    } else {
      break;
    }
  }
  if (t > virtualNow) virtualNow = t;
}

PcTime HeadlessNow() { return virtualNow; }

void AttachHeadlessHost(int fps) {
  virtualNow = 0;
  nextObservedFrame = 0;
  slotsPerSecond = fps;
  pcHost = {Now, Idle, PresentWait, KeyboardPolled};
}

int RunHeadless(PortOptions& options) {
  AttachHeadlessHost(options.fps);
  PcReset();
  InstallSessionObservers(options);
  benchmarking = options.benchmark;
  if (benchmarking) BenchmarkStart();
  fingerprinting = options.fingerprint;
  if (fingerprinting) FingerprintStart();
  const int status = RunProgram();
  if (benchmarking) BenchmarkReport();
  if (fingerprinting) {
    FlushOutput();
    std::fputs(FingerprintLines().c_str(), stdout);
  }
  return status;
}
