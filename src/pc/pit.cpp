// 8253/8254 interval timer, channel 0, and the timer interrupt path.
//
//   43h (write)  control: bits 7-6 channel (only 0 is modelled), 5-4 access (3 = low then
//                high byte), 3-1 mode, 0 BCD. Writing it restarts the lo/hi sequence.
//   40h (write)  channel 0 count, low byte then high byte; 0 means 65536. The new count
//                takes effect at once: the next pulse comes one full period after the write.
// Each output pulse raises IRQ 0; the BIOS handler calls the vector of 1Ch (null = IRET).
// While the program has interrupts masked (CLI), a due pulse waits until STI.
// Left out: channels 1 and 2, reading counts back, latching, BCD, modes other than the rate.
#include "pc/pc.h"

PitChannel0 pit;
PcVector interruptVectors[256];
void (*pcAfterTick)() = nullptr;

namespace {
std::recursive_mutex interruptGate;  // held by the program while masked, by a tick while it runs
thread_local bool masked = false;
thread_local bool inInterrupt = false;
bool tickPending = false;  // a tick came due while masked (single-threaded hosts)

void PitWrite(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    if ((value >> 6) == 0) pit.mode = value, pit.highNext = false;
    return;
  }
  if (port != 0x40) return;
  if (!pit.highNext) {
    pit.lowByte = value;
    pit.highNext = true;
    return;
  }
  pit.highNext = false;
  const uint32_t count = pit.lowByte | (uint32_t{value} << 8);
  pit.divisor = count == 0 ? 65536 : count;
  pit.nextTick.store(PcNow() + pit.divisor);
}

void RaiseTick() {
  inInterrupt = true;
  if (interruptVectors[0x1C].handler) interruptVectors[0x1C].handler();
  if (pcAfterTick) pcAfterTick();
  inInterrupt = false;
}
}  // namespace

void PcMaskInterrupts() {
  if (inInterrupt || masked) return;
  interruptGate.lock();
  masked = true;
}

void PcUnmaskInterrupts() {
  if (inInterrupt || !masked) return;
  masked = false;
  const bool deliver = tickPending;
  tickPending = false;
  if (deliver) RaiseTick();
  interruptGate.unlock();
}

bool PcInInterrupt() { return inInterrupt; }

void PcRunTicksUntil(PcTime t) {
  while (pit.nextTick.load() <= t) {
    pit.nextTick.store(pit.nextTick.load() + pit.divisor);
    if (masked) {
      tickPending = true;
      continue;
    }
    std::lock_guard<std::recursive_mutex> guard(interruptGate);
    RaiseTick();
  }
}

bool PcDeliverDueTick(PcTime now) {
  std::lock_guard<std::recursive_mutex> guard(interruptGate);
  const PcTime due = pit.nextTick.load();
  if (due > now) return false;
  pit.nextTick.store(due + pit.divisor);
  RaiseTick();
  return true;
}

void PcResetPit() {
  pit.divisor = 65536;
  pit.nextTick.store(PcNow() + pit.divisor);
  pit.mode = 0x36;
  pit.highNext = false;
  pit.lowByte = 0;
  for (PcVector& v : interruptVectors) v = {};
  tickPending = false;
  PcMapPorts(0x40, 0x43, nullptr, PitWrite);
}
