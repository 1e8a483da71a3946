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
  const uint64_t rate = static_cast<uint64_t>(fps);
  const uint64_t k = ScaleDown(t, rate, pitInputHz) + 1;
  const PcTime start = ScaleUp(k, pitInputHz, rate);
  return start > t ? start : ScaleUp(k + 1, pitInputHz, rate);
}

constexpr uint64_t nanosHz = 1000000000u;
static_assert(ScaleFits(pitInputHz, nanosHz) && ScaleFits(nanosHz, pitInputHz));

PcTime PcTimeFromNanos(uint64_t nanos) { return ScaleDown(nanos, pitInputHz, nanosHz); }

uint64_t PcNanosFromTime(PcTime t) { return ScaleUp(t, nanosHz, pitInputHz); }
