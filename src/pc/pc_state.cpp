// The whole virtual PC as one state: power-on (every device's reset), and its save and
// restore, device by device in a fixed order after the machine time; and the time of day.
// The port bus and the observers are wiring (each reset sets them), never part of a state.
#include <chrono>
#include <cstring>
#include <ctime>

#include "pc/pc.h"
#include "pc/state_io.h"

void PcReset() {
  PcUnmapPorts(0x0000, 0xFFFF);
  PcResetMemory();
  PcResetVesa();
  PcResetVga();
  PcResetKeyboard();
  PcResetPit();
  PcResetDma();
  PcResetSoundCard();
  keyboardFilter = nullptr;
}

void PcPowerOn() {
  PcPlaceSoundCard(0x220);
  PcReset();
}

bool PcSaveState(StateWriter& w, const InterruptHandler* known, int knownCount) {
  std::lock_guard<std::recursive_mutex> guard(pcSoundLock);
  PcSoundCardCatchUp();  // the card takes its bytes from DMA as it plays: both as of now
  StatePutRecord(w, PcNow());
  PcSaveMemory(w);
  PcSaveVesa(w);
  PcSaveVga(w);
  PcSaveKeyboard(w);
  const bool saved = PcSaveInterrupts(w, known, knownCount);
  PcSaveDma(w);
  PcSaveSoundCard(w);
  return saved;
}

bool PcStateTime(const uint8_t* state, size_t size, PcTime& t) {
  if (size < sizeof t) return false;
  std::memcpy(&t, state, sizeof t);
  return true;
}

bool PcRestoreState(StateReader& r, const InterruptHandler* known, int knownCount) {
  PcTime t = 0;  // the host has set its clock from PcStateTime already
  return StateGetRecord(r, t) && PcRestoreMemory(r) && PcRestoreVesa(r) && PcRestoreVga(r) &&
         PcRestoreKeyboard(r) && PcRestoreInterrupts(r, known, knownCount) && PcRestoreDma(r) &&
         PcRestoreSoundCard(r);
}

void PcTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds, uint8_t& hundredths) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  hours = static_cast<uint8_t>(local.tm_hour);
  minutes = static_cast<uint8_t>(local.tm_min);
  seconds = static_cast<uint8_t>(local.tm_sec);
  hundredths = static_cast<uint8_t>((ms % 1000) / 10);
}
