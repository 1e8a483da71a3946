// The virtual PC as a host sees it: attaching (clock, waits and observers at once, then
// power-on), the next moment a wait can end, key presses and releases. Besides these a host
// uses only PcRunTicksUntil or PcDeliverDueTick (time advance), PcSnapshotIndexed (the screen
// and DAC), SoundCardOutput and PcPlaceSoundCard (the card's output) from pc.h; never a
// device's registers or fields.
#pragma once

#include "pc/pc.h"

struct PcHostObservers {
  void (*afterTick)();                     // after every delivered timer tick, or null
  uint8_t (*keyboardFilter)(uint8_t code);  // what port 60h answers for the last code, or null
};

// The host's link becomes the machine's clock and waits, the machine is powered on (PcReset),
// then the observers are installed; they stay until the next PcAttachHost or PcReset.
void PcAttachHost(const PcHostLink& link, const PcHostObservers& observers);
// The link alone, without power-on or observers (tests that power the machine on themselves).
void PcLinkHost(const PcHostLink& link);

PcTime PcNextTick();              // machine time of the next timer tick
PcTime PcNextEvent(PcTime now);   // the next tick or retrace edge after now, whichever is first

// Whether the display shows the 640x400 graphics mode; otherwise it shows the text screen.
bool PcGraphicsMode();

// A key by its make code (set 1); producesCharacter puts a character in the type-ahead buffer.
void PcKeyPressed(uint8_t makeCode, bool producesCharacter);
void PcKeyReleased(uint8_t makeCode);
