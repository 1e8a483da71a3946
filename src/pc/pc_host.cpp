// The host-facing calls over the devices: the only place a host's view touches the timer's
// and the keyboard's state. Knows nothing of any particular host.
#include "pc/pc_host.h"

#include "pc/pc.h"

void PcLinkHost(const PcHostLink& link) { pcHost = link; }

void PcAttachHost(const PcHostLink& link, const PcHostObservers& observers) {
  PcLinkHost(link);
  PcReset();
  pcAfterTick = observers.afterTick;
  keyboardFilter = observers.keyboardFilter;
}

PcTime PcNextTick() { return pit.nextTick.load(); }

PcTime PcNextEvent(PcTime now) {
  const PcTime tick = PcNextTick();
  const PcTime edge = PcNextRetraceEdge(now);
  return tick < edge ? tick : edge;
}

bool PcGraphicsMode() { return videoMode == 0x100; }

void PcKeyPressed(uint8_t makeCode, bool producesCharacter) { PcKeyEvent(makeCode, producesCharacter); }

void PcKeyReleased(uint8_t makeCode) { PcKeyEvent(static_cast<uint8_t>(makeCode | 0x80), false); }
