// Timing and input: the retrace wait, the keyboard poll, the interval timer with its hook.
// What a tick does is the caller's: this file only runs the service it was given.
#include "pc/state_io.h"
#include "pc/pc.h"
#include "platform/machine.h"

TimerHook timerHook;

void ResetTimerHook() { ResetRecord(timerHook); }

void IdleWait() { PcIdle(); }

void WaitRetrace() {
  while (PortIn(0x3DA) & 0x08) IdleWait();
  while (!(PortIn(0x3DA) & 0x08)) IdleWait();
}

bool PollKeyboard() {
  const uint8_t code = PortIn(0x60);
  PcDosFlushAndRead();
  if (pcHost.keyboardPolled) pcHost.keyboardPolled();
  return code == 0x01;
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

void TickHandler() {
  DisableInterrupts();
  if (timerHook.service) timerHook.service();
  EnableInterrupts();
}

void HookTimer(void (*service)()) {
  timerHook.keptVector = GetIntVector(0x1C);
  timerHook.service = service;
  SetIntVector(0x1C, {TickHandler, 0x0008});
  SetTimerRate(23863);  // 1193182 / 23863 = 50.0013 ticks a second
}

void UnhookTimer() {
  SetTimerRate(0);
  SetIntVector(0x1C, timerHook.keptVector);
}
