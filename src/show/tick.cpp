// The tick the show hooks to the timer: the music's streaming step, then both clocks. The
// timer hook itself is the platform's; what a tick means is decided here.
#include "show/show.h"
#include "sound/sound.h"

void TickService() {
  if (tickBusy) return;
  tickBusy = 1;
  StreamMusicTick();
  showClock.fetch_add(1);
  sceneClock.fetch_add(1);
  tickBusy = 0;
}
