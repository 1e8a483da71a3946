// Sound card: an 8-bit mono DSP on the ISA bus, fed by the 8237's channels 0-3, and the
// output stream that hosts take its sound from.
//
// Ports, relative to the base (220h by default; 240h, 260h, 280h, or no card at all):
//   +6  (write)  reset latch: 1 then 0 resets the DSP, which then answers AAh on +0Ah.
//                A reset stops output, drops a half-sent command and turns the speaker off.
//   +0Ah (read)  read data: AAh after a reset.
//   +0Ch (write) commands and their argument bytes:
//                  40h tc    time constant: rate = 1,000,000 / (256 - tc), whole hertz
//                  D1h / D3h speaker on / off (off: the output stays at 128, bytes still flow)
//                  14h lo hi 8-bit single-cycle output of lo + 256*hi + 1 bytes by DMA
//                Unknown command bytes are ignored; a command missing its arguments waits for
//                them until the next reset.
//   +0Ch (read)  write status: bit 7 clear, the DSP always takes the next byte at once.
// The DSP takes its bytes from whichever channel 0-3 is unmasked and set up for a read
// transfer (a jumper would tie it to one; a program may choose any). When that channel reaches
// its terminal count in the middle of a block, the DSP waits, silent, and goes on with the same
// block as soon as a channel is programmed and unmasked again.
//
// Output stream. The card's output is a stream of unsigned 8-bit samples at rate R (8547 Hz
// for the power-on time constant 139), counted from 0 at the last PcReset: slot k plays from
// machine time T(k) = t0 + ceil((k - k0) * pitInputHz / R) to T(k + 1), where (t0, k0) is the
// moment and slot of the last change of rate (PcReset, or a 40h giving another rate). So the
// slots finished by machine time t number k0 + floor((t - t0) * R / pitInputHz), a pure
// function of machine time with integer arithmetic only. An idle card or a silent speaker
// gives 128. With one rate since time 0, video frame n of a capture at F frames a second gets
// slots floor(n*R/F) .. floor((n+1)*R/F) - 1.
// The DSP takes one byte from the DMA channel for each slot it plays, in the slot's time. The
// card is brought up to date (Commit) before anything that could change what it plays: its own
// ports, the DMA controller's ports and every memory write (pcMemoryObserver); between those
// nothing changes, so catching up late gives the bytes the slots would have had. Finished
// slots go into a ring of the last soundStreamSlots samples; older ones read as 128, so a host
// that never reads (headless) holds no growing buffer. Hosts read with SoundCardOutput from
// any thread; pcSoundLock keeps the card, the DMA controller and memory writes in one order.
// Left out: DSP version and other commands, 16-bit and auto-initialised DMA, the mixer, FM,
// the card's interrupt (the show does not use it), the data-available port +0Eh.
#include <cstring>
#include <mutex>

#include "pc/pc.h"
#include "pc/state_io.h"
#include "pc/time_ratio.h"

std::recursive_mutex pcSoundLock;
void (*pcMemoryObserver)() = nullptr;

namespace {

struct SoundCard {
  uint16_t base;           // 0: no card on the bus
  uint8_t resetLatch;      // last byte written to +6
  uint8_t readData;        // what +0Ah gives
  uint8_t command;         // command byte waiting for arguments; 0 = none
  uint8_t argumentsHeld;   // argument bytes of it received so far
  uint8_t arguments[2];    // the argument bytes received, in order
  uint8_t timeConstant;    // last time constant set, 139 at reset
  bool speakerOn;          // output reaches the stream; off: slots play 128
  uint32_t blockRemaining; // bytes the running block still wants from DMA
  // Stream clock: slots since the last rate change at (rateTime, rateSlot).
  uint32_t rate;           // output samples a second, 1000000 / (256 - timeConstant)
  PcTime rateTime;         // machine time of the last rate change
  uint64_t rateSlot;       // slot number at rateTime
  uint64_t finished;       // slots committed to the ring
};

SoundCard card = {};
// The finished slots, apart from the card's registers: a save state holds both.
struct CardOutput {
  uint8_t ring[soundStreamSlots];  // slot k at k % soundStreamSlots; 128 at reset
} output;
constexpr auto& ring = output.ring;
// The host's choice, which every reset keeps: not the card's state.
struct CardPlacement {
  uint16_t placedBase = 0x220;  // where PcReset puts the card: 220h, 240h, 260h, 280h or 0 (none)
} placement;
constexpr auto& placedBase = placement.placedBase;

uint32_t RateOf(uint8_t tc) { return 1000000u / (256u - tc); }

uint64_t SlotsAt(PcTime t) {
  if (t <= card.rateTime) return card.rateSlot;
  static_assert(ScaleFits(UINT32_MAX, pitInputHz) && ScaleFits(pitInputHz, UINT32_MAX));  // any rate
  return card.rateSlot + ScaleDown(t - card.rateTime, card.rate, pitInputHz);
}

// One byte for the running block from the first ready channel.
bool FetchForBlock(uint8_t& value) {
  if (card.blockRemaining == 0) return false;
  for (int channel = 0; channel < 4; ++channel) {
    if (DmaFetch(channel, value)) {
      --card.blockRemaining;
      return true;
    }
  }
  return false;  // starved: silent until a channel is programmed again
}

// Plays every slot finished by t. No event before t can change them any more.
void Commit(PcTime t) {
  const uint64_t target = SlotsAt(t);
  if (target <= card.finished) return;  // a clock behind the card's (set back for a restore) plays nothing
  const uint64_t keepFrom = target > soundStreamSlots ? target - soundStreamSlots : 0;
  uint64_t k = card.finished;
  while (k < target) {
    uint8_t v = 128;
    const bool fed = FetchForBlock(v);
    if (!fed && k < keepFrom) {  // idle up to t: only the ring's worth needs writing
      k = keepFrom;
      continue;
    }
    if (k >= keepFrom) ring[k % soundStreamSlots] = fed && card.speakerOn ? v : 128;
    ++k;
  }
  card.finished = target;
}

void ResetDspState() {
  card.command = 0;
  card.argumentsHeld = 0;
  card.speakerOn = false;
  card.blockRemaining = 0;
  card.readData = 0xAA;
}

void SetRate(uint8_t tc, PcTime now) {
  card.timeConstant = tc;
  const uint32_t rate = RateOf(tc);
  if (rate == card.rate) return;
  card.rateSlot = card.finished;  // the slot under way at `now` restarts at the new rate
  card.rateTime = now;
  card.rate = rate;
}

uint8_t ArgumentsOf(uint8_t command) {
  switch (command) {
    case 0x40: return 1;
    case 0x14: return 2;
    default: return 0;
  }
}

void RunCommand(PcTime now) {
  switch (card.command) {
    case 0x40: SetRate(card.arguments[0], now); break;
    case 0xD1: card.speakerOn = true; break;
    case 0xD3: card.speakerOn = false; break;
    case 0x14:  // a new block replaces the one under way
      card.blockRemaining = card.arguments[0] + 256u * card.arguments[1] + 1u;
      break;
    default: break;  // unknown: ignored, so the next byte is a command again
  }
  card.command = 0;
  card.argumentsHeld = 0;
}

void WriteCommandByte(uint8_t value, PcTime now) {
  if (card.command == 0) {
    card.command = value;
    if (ArgumentsOf(value) == 0) RunCommand(now);
    return;
  }
  card.arguments[card.argumentsHeld++] = value;
  if (card.argumentsHeld == ArgumentsOf(card.command)) RunCommand(now);
}

void CardWrite(uint16_t port, uint8_t value) {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  const PcTime now = PcNow();
  Commit(now);
  switch (port - card.base) {
    case 0x6:
      if (card.resetLatch == 1 && value == 0) ResetDspState();
      card.resetLatch = value;
      break;
    case 0xC: WriteCommandByte(value, now); break;
    default: break;
  }
}

uint8_t CardRead(uint16_t port) {
  switch (port - card.base) {
    case 0xA: {
      std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
      return card.readData;
    }
    case 0xC: return 0x7F;
    default: return 0xFF;
  }
}

// Before any DMA register access or memory write: the past is played with the old state.
void CatchUp() {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  Commit(PcNow());
}
}  // namespace

void PcResetSoundCard() {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  if (card.base != 0) PcUnmapPorts(card.base, static_cast<uint16_t>(card.base + 0xF));
  ResetRecord(card);
  card.base = placedBase;
  card.resetLatch = 0;
  card.readData = 0xFF;  // nothing to read before the first reset
  card.timeConstant = 139;
  card.rate = RateOf(139);
  card.rateTime = PcNow();
  std::memset(&output, 128, sizeof output);  // the whole record: 128 is its power-on value
  dmaObserver = CatchUp;
  pcMemoryObserver = CatchUp;
  if (card.base != 0) PcMapPorts(card.base, static_cast<uint16_t>(card.base + 0xF), CardRead, CardWrite);
}

// The card at the saved base, with its stream clock and the ring of finished slots; its
// ports follow it.
void PcSaveSoundCard(StateWriter& w) {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  Commit(PcNow());
  StatePutRecord(w, card);
  StatePut(w, ring, sizeof ring);
}

bool PcRestoreSoundCard(StateReader& r) {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  SoundCard read{};
  if (!StateGetRecord(r, read)) return false;
  const bool placeable = read.base == 0 || read.base == 0x220 || read.base == 0x240 || read.base == 0x260 ||
                         read.base == 0x280;
  if (!placeable || read.argumentsHeld > 2 || read.rate != RateOf(read.timeConstant) || read.rateSlot > read.finished)
    return StateFail(r);
  if (!StateGet(r, ring, sizeof ring)) return false;
  if (card.base != 0) PcUnmapPorts(card.base, static_cast<uint16_t>(card.base + 0xF));
  card = read;
  if (card.base != 0) PcMapPorts(card.base, static_cast<uint16_t>(card.base + 0xF), CardRead, CardWrite);
  return true;
}

void PcSoundCardCatchUp() { CatchUp(); }

void PcPlaceSoundCard(uint16_t base) {
  placedBase = base;
  PcResetSoundCard();
}

uint16_t PcSoundCardBase() { return placedBase; }

SoundCardStatus PcSoundCardStatus() {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  Commit(PcNow());
  return {card.speakerOn, card.timeConstant, card.rate, card.blockRemaining, card.command != 0};
}

uint64_t SoundCardSlotsAt(PcTime t) {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  return SlotsAt(t);
}

PcTime SoundCardSlotTime(uint64_t slot) {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  if (slot <= card.rateSlot) return card.rateTime;
  return card.rateTime + ScaleUp(slot - card.rateSlot, pitInputHz, card.rate);
}

uint64_t SoundCardOutput(uint64_t first, uint8_t* out, uint32_t count) {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  Commit(PcNow());
  const uint64_t oldest = card.finished > soundStreamSlots ? card.finished - soundStreamSlots : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t k = first + i;
    out[i] = k >= oldest && k < card.finished ? ring[k % soundStreamSlots] : 128;
  }
  return card.finished;
}
