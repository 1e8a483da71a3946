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
#include "pc/state_io.h"

PitChannel0 pit;
InterruptPath interruptPath;

namespace {
std::recursive_mutex interruptGate;  // held by the program while masked, by a tick while it runs
thread_local bool masked = false;
thread_local bool inInterrupt = false;
constexpr auto& tickPending = interruptPath.tickPending;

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

// Not the program's mask: nothing the program can see changes, ticks only wait.
void PcHoldTicks() { interruptGate.lock(); }
void PcReleaseTicks() { interruptGate.unlock(); }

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

// A handler is saved as its place in known (0: none); one not there cannot be saved.
bool PcSaveInterrupts(StateWriter& w, const InterruptHandler* known, int knownCount) {
  StatePutRecord(w, pit.divisor);
  StatePutRecord(w, pit.nextTick.load());
  StatePutRecord(w, pit.mode);
  StatePutRecord(w, pit.highNext);
  StatePutRecord(w, pit.lowByte);
  StatePutRecord(w, tickPending);
  bool all = true;
  for (const PcVector& v : interruptVectors) {
    int32_t index = 0;
    for (int k = 0; v.handler && k < knownCount && index == 0; ++k)
      if (known[k] == v.handler) index = k + 1;
    all = all && (index != 0 || !v.handler);
    StatePutRecord(w, index);
    StatePutRecord(w, v.selector);
  }
  return all;
}

bool PcRestoreInterrupts(StateReader& r, const InterruptHandler* known, int knownCount) {
  PcTime next = 0;
  if (!StateGetRecord(r, pit.divisor) || !StateGetRecord(r, next) || !StateGetRecord(r, pit.mode) ||
      !StateGetRecord(r, pit.highNext) || !StateGetRecord(r, pit.lowByte) || !StateGetRecord(r, tickPending))
    return false;
  if (pit.divisor < 1 || pit.divisor > 65536) return StateFail(r);
  pit.nextTick.store(next);
  for (PcVector& v : interruptVectors) {
    int32_t index = 0;
    if (!StateGetRecord(r, index) || !StateGetRecord(r, v.selector)) return false;
    if (index < 0 || index > knownCount) return StateFail(r);
    v.handler = index == 0 ? nullptr : known[index - 1];
  }
  return true;
}

// The channel holds an atomic (the ticking thread reads nextTick): set field by field.
void PcResetPit() {
  pit.divisor = 65536;
  pit.nextTick.store(PcNow() + pit.divisor);
  pit.mode = 0x36;
  pit.highNext = false;
  pit.lowByte = 0;
  ResetRecord(interruptPath);
  PcMapPorts(0x40, 0x43, nullptr, PitWrite);
}
