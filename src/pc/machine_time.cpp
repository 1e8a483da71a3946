// Machine time and the host link: the one place where the virtual PC asks its host to wait.
// Time is in timer input clocks; conversions to nanoseconds are for real-time hosts only.
#include "pc/pc.h"
#include "pc/time_ratio.h"

PcHostLink pcHost = {};

PcTime PcNow() { return pcHost.now ? pcHost.now() : 0; }

void PcIdle() {
  if (pcHost.idle) pcHost.idle();
}

PcTime PcNextFrameSlot(PcTime t, int fps) {
  // Slot k starts at ceil(k * pitInputHz / fps): integer arithmetic, no drift.
  const PcWide k = (static_cast<PcWide>(t) * fps) / pitInputHz + 1;
  PcWide start = (k * pitInputHz + fps - 1) / fps;
  if (start <= t) start = ((k + 1) * pitInputHz + fps - 1) / fps;
  return static_cast<PcTime>(start);
}

constexpr uint64_t nanosHz = 1000000000u;
static_assert(ScaleFits(pitInputHz, nanosHz) && ScaleFits(nanosHz, pitInputHz));

PcTime PcTimeFromNanos(uint64_t nanos) { return ScaleDown(nanos, pitInputHz, nanosHz); }

uint64_t PcNanosFromTime(PcTime t) { return ScaleUp(t, nanosHz, pitInputHz); }
