// Timing and input: the retrace wait, the keyboard poll, the interval timer with its hook,
// and the tick service that advances the show's clocks.
#include "pc/pc.h"
#include "platform/machine.h"
#include "show/show.h"
#include "sound/sound.h"

uint8_t tickBusy = 0;

namespace {
IntVector keptTimerVector = {};
}

void IdleWait() { PcIdle(); }

void WaitRetrace() {
  while (PortIn(0x3DA) & 0x08) IdleWait();
  while (!(PortIn(0x3DA) & 0x08)) IdleWait();
}

void PollKeyboard() {
  const uint8_t code = PortIn(0x60);
  PcDosFlushAndRead();
  escPressed = code == 0x01;
  if (pcHost.keyboardPolled) pcHost.keyboardPolled();
}

void DisableInterrupts() { PcMaskInterrupts(); }

void EnableInterrupts() { PcUnmaskInterrupts(); }

void SetTimerRate(uint16_t divisor) {
  DisableInterrupts();
  PortOut(0x43, 0x36);
  PortOut(0x40, static_cast<uint8_t>(divisor & 0xFF));
  PortOut(0x40, static_cast<uint8_t>(divisor >> 8));
  EnableInterrupts();
}

IntVector GetIntVector(uint8_t number) {
  const PcVector& v = interruptVectors[number];
  return {v.handler, v.selector};
}

void SetIntVector(uint8_t number, IntVector vector) {
  DisableInterrupts();  // the vector is two words: no tick may see half of it
  interruptVectors[number] = {vector.handler, vector.selector};
  EnableInterrupts();
}

void TickService() {
  if (tickBusy) return;
  tickBusy = 1;
  StreamMusicTick();
  showClock.fetch_add(1);
  sceneClock.fetch_add(1);
  tickBusy = 0;
}

void TickHandler() {
  DisableInterrupts();
  TickService();
  EnableInterrupts();
}

void HookTimer() {
  keptTimerVector = GetIntVector(0x1C);
  SetIntVector(0x1C, {TickHandler, 0x0008});
  SetTimerRate(23863);  // 1193182 / 23863 = 50.0013 ticks a second
}

void UnhookTimer() {
  SetTimerRate(0);
  SetIntVector(0x1C, keptTimerVector);
}
