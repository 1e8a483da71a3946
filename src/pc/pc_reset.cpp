// Power-on state of the whole virtual PC, and the DOS time of day.
#include <chrono>
#include <cstring>
#include <ctime>

#include "pc/pc.h"

// Puts the machine in its power-on state, bus and memory first, then device by device, and reads
// the host's local clock.
void (*pcResetExtra)() = nullptr;

void PcReset() {
  // Must come first: device resets such as the PIT's map their ports again.
  PcUnmapPorts(0x0000, 0xFFFF);
  std::memset(pcMemory, 0, sizeof pcMemory);
  PcResetVesa();
  DosResetArena();
  PcResetVga();
  PcResetKeyboard();
  PcResetPit();
  PcResetDma();
  PcResetSoundCard();
  pcAfterTick = nullptr;
  keyboardFilter = nullptr;
  // Runs last, so the hook can install the callbacks just cleared.
  if (pcResetExtra) pcResetExtra();
}

void PcPowerOn() {
  PcPlaceSoundCard(0x220);
  PcReset();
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
  // Whole hundredths, 0 to 99: 1567 ms gives 567 / 10 = 56.
  hundredths = static_cast<uint8_t>((ms % 1000) / 10);
}
