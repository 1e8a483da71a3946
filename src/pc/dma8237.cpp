// 8237 DMA controller, first controller (8-bit channels 0-3), as the sound card uses it.
//
//   00h/02h/04h/06h (r/w)  channel 0-3 address: low byte, then high byte (flip-flop). A write
//                          sets base and current address; a read gives the current one.
//   01h/03h/05h/07h (r/w)  channel 0-3 count (bytes - 1), the same way.
//   0Ah (write)  single mask: bits 1-0 channel, bit 2 set = masked, clear = unmasked.
//   0Bh (write)  mode: bits 1-0 channel; bits 3-2 transfer (10b = read, memory to device).
//   0Ch (write)  clear the byte flip-flop: the next address/count byte is the low byte.
//   87h/83h/81h/82h (write)  page (physical address bits 16-23) of channel 0/1/2/3.
// A device cycle reads the byte at page*65536 + current address, moves the address up (it
// wraps inside the 64 KiB page, as the 8237 does) and counts down; the cycle after count 0
// is the terminal count: the channel masks itself and stays idle until it is programmed again.
// Power-on: all channels masked, flip-flop clear, registers 0. Every register access first
// runs dmaObserver, under pcSoundLock: the sound card plays up to now with the old registers.
// Left out: the second controller (C0h-DFh, 16-bit channels 4-7), the command and status
// registers, request, master clear and multi-mask ports, address decrement, auto-initialise,
// write and verify transfers, and memory-to-memory moves.
#include "pc/pc.h"
#include "pc/state_io.h"

DmaController dmaController;

namespace {
int PageChannel(uint16_t port) {
  switch (port) {
    case 0x87: return 0;
    case 0x83: return 1;
    case 0x81: return 2;
    case 0x82: return 3;
    default: return -1;
  }
}

// Moves the flip-flop and gives whether this byte is the high one.
bool StepFlipFlop() {
  const bool high = dmaFlipFlopHigh;
  dmaFlipFlopHigh = !dmaFlipFlopHigh;
  return high;
}

uint16_t WithByte(uint16_t word, uint8_t value, bool high) {
  return high ? static_cast<uint16_t>((word & 0x00FF) | (value << 8))
              : static_cast<uint16_t>((word & 0xFF00) | value);
}

void DmaWrite(uint16_t port, uint8_t value) {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  if (dmaObserver) dmaObserver();
  if (port <= 0x07) {
    DmaChannelState& ch = dmaChannels[port >> 1];
    const bool high = StepFlipFlop();
    if (port & 1) {
      ch.baseCount = ch.currentCount = WithByte(ch.baseCount, value, high);
    } else {
      ch.baseAddress = ch.currentAddress = WithByte(ch.baseAddress, value, high);
    }
    ch.terminalCount = false;
  } else if (port == 0x0A) {
    dmaChannels[value & 3].masked = (value & 0x04) != 0;
  } else if (port == 0x0B) {
    dmaChannels[value & 3].mode = value;
  } else if (port == 0x0C) {
    dmaFlipFlopHigh = false;
  } else if (const int c = PageChannel(port); c >= 0) {
    dmaChannels[c].page = value;
  }
}

uint8_t DmaRead(uint16_t port) {
  if (port > 0x07) return 0xFF;
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  if (dmaObserver) dmaObserver();
  const DmaChannelState& ch = dmaChannels[port >> 1];
  const uint16_t word = (port & 1) ? ch.currentCount : ch.currentAddress;
  return static_cast<uint8_t>(StepFlipFlop() ? word >> 8 : word & 0xFF);
}
}  // namespace

bool DmaChannelReady(int channel) {
  if (channel < 0 || channel > 3) return false;
  const DmaChannelState& ch = dmaChannels[channel];
  return !ch.masked && !ch.terminalCount && ((ch.mode >> 2) & 3) == 2;
}

bool DmaFetch(int channel, uint8_t& value) {
  if (!DmaChannelReady(channel)) return false;
  DmaChannelState& ch = dmaChannels[channel];
  value = PcReadByte(uint32_t{ch.page} << 16 | ch.currentAddress);
  ch.currentAddress = static_cast<uint16_t>(ch.currentAddress + 1);
  if (ch.currentCount == 0) {
    ch.currentCount = 0xFFFF;
    ch.terminalCount = true;
    ch.masked = true;
  } else {
    --ch.currentCount;
  }
  return true;
}

// The observer is the card's wiring, set by its reset: not part of a state.
void PcSaveDma(StateWriter& w) {
  StatePutRecord(w, dmaChannels);
  StatePutRecord(w, dmaFlipFlopHigh);
}
bool PcRestoreDma(StateReader& r) { return StateGetRecord(r, dmaChannels) && StateGetRecord(r, dmaFlipFlopHigh); }

void PcResetDma() {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  void (*const observer)() = dmaObserver;  // the card's wiring, not the controller's state
  ResetRecord(dmaController);
  for (DmaChannelState& ch : dmaChannels) ch.masked = true;
  dmaObserver = observer;
  PcMapPorts(0x00, 0x0C, DmaRead, DmaWrite);
  PcMapPorts(0x81, 0x83, nullptr, DmaWrite);
  PcMapPorts(0x87, 0x87, nullptr, DmaWrite);
}
