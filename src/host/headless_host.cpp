// Headless host: no window, no audio device, virtual time. Time moves only where the machine
// waits: to the next tick or retrace edge in a busy-wait, to the next frame slot after a
// presented image, and by a small fixed cost per keyboard poll, so every loop progresses.
// For a given seed a run is the same every time.
#include "host/host.h"
#include "platform/runtime.h"
#include "show/show.h"

namespace {
PcTime virtualNow = 0;
int slotsPerSecond = 50;
bool benchmarking = false;

PcTime Now() { return virtualNow; }

void Idle() {
  const PcTime tick = pit.nextTick.load();
  const PcTime edge = PcNextRetraceEdge(virtualNow);
  HeadlessAdvanceTo(tick < edge ? tick : edge);
}

void PresentWait() {
  if (slotsPerSecond > 0) HeadlessAdvanceTo(PcNextFrameSlot(virtualNow, slotsPerSecond));
}

void KeyboardPolled() {
  if (benchmarking) BenchmarkPoll();
  HeadlessAdvanceTo(virtualNow + headlessPollCost);
}
}  // namespace

void HeadlessAdvanceTo(PcTime t) {
  while (pit.nextTick.load() <= t) {
    virtualNow = pit.nextTick.load();  // the tick sees its own moment
    PcRunTicksUntil(virtualNow);
  }
  if (t > virtualNow) virtualNow = t;
}

PcTime HeadlessNow() { return virtualNow; }

void AttachHeadlessHost(int fps) {
  virtualNow = 0;
  slotsPerSecond = fps;
  pcHost = {Now, Idle, PresentWait, KeyboardPolled};
}

int RunHeadless(PortOptions& options) {
  AttachHeadlessHost(options.fps);
  PcReset();
  InstallSessionObservers(options);
  benchmarking = options.benchmark;
  if (benchmarking) BenchmarkStart();
  const int status = RunProgram();
  if (benchmarking) BenchmarkReport();
  return status;
}
