// The virtual PC as a host sees it: machine time, attaching (clock, waits and observers at
// once, then power-on), time advance, the next moment a wait can end, key presses and
// releases, the screen through the DAC and the card's output. Never a device's registers or
// fields: those are pc.h's, which a host does not include.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/screen.h"

// Machine time is counted in interval-timer input clocks since power-on, never in seconds.
using PcTime = uint64_t;
constexpr uint32_t pitInputHz = 1193182;  // timer input clocks per second

// What the host provides. Every busy-wait of the show ends in idle(); presenting a frame ends
// in presentWait(); every keyboard poll in keyboardPolled().
struct PcHostLink {
  PcTime (*now)();            // current machine time
  void (*idle)();             // return once the machine may have changed (tick, retrace edge)
  void (*presentWait)();      // a whole image reached video memory: wait for the next frame slot
  void (*keyboardPolled)();   // one poll of the keyboard has been made
};

PcTime PcNow();
void PcIdle();
// Next frame-slot boundary strictly after t for a display taking at most fps frames a second.
PcTime PcNextFrameSlot(PcTime t, int fps);
// Converts between machine time and nanoseconds (for real-time hosts).
PcTime PcTimeFromNanos(uint64_t nanos);
uint64_t PcNanosFromTime(PcTime t);
// Delivers every timer tick due at or before t (headless hosts advance time with this).
void PcRunTicksUntil(PcTime t);
// Real-time hosts: deliver one tick now if one is due; returns whether it did.
bool PcDeliverDueTick(PcTime now);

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

// Screen as seen: video memory through the DAC, 640x400, 8-bit RGB with v*255/63 rounded.
void PcSnapshotIndexed(uint8_t* pixels, uint8_t (*rgb)[3]);  // pixels: screenBytes bytes
uint8_t DacToByte(uint8_t v);
// The screen as stored, with the display held still: screenBytes indices and the DAC's 256
// entries of 6-bit components, valid only during the call.
void PcWithScreen(void (*use)(const uint8_t* indices, const uint8_t (*dac)[3], void* context), void* context);

// ---- The sound card's output stream --------------------------------------------------------
constexpr uint32_t soundStreamSlots = 1u << 17;  // finished output samples kept (about 15 s)
constexpr uint32_t soundStreamRate = 8547;       // output samples a second at time constant 139
// Puts the card at base 220h, 240h, 260h or 280h (0: no card) now and at every PcReset.
void PcPlaceSoundCard(uint16_t base);
uint16_t PcSoundCardBase();
// Output slots finished by machine time t (slot k is sample k of the stream since PcReset).
uint64_t SoundCardSlotsAt(PcTime t);
PcTime SoundCardSlotTime(uint64_t slot);  // machine time at which slot k starts to play
// Copies slots first .. first+count-1 (unsigned 8-bit; 128 where not finished by PcNow() or
// older than the ring) and gives the number of slots finished by PcNow(). Any thread.
uint64_t SoundCardOutput(uint64_t first, uint8_t* out, uint32_t count);

// The machine time a save state (as the show's state blob holds it) was taken at; false
// when the blob is too short to hold one. A host sets its clock to it before a restore.
bool PcStateTime(const uint8_t* state, size_t size, PcTime& t);
