// The platform's records and the virtual PC under them as one state: their reset to
// power-on, their save and their restore. The host's settings are in neither.
#include <string>

#include "pc/pc.h"
#include "pc/state_io.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace {
// The handlers this layer installs in vectors; a service the caller gives is stored the same
// way, by its place in the caller's list.
const InterruptHandler platformHandlers[] = {TickHandler};
constexpr int platformHandlerCount = 1;

int32_t IndexOf(void (*f)(), void (*const* known)(), int count) {
  if (!f) return 0;
  for (int k = 0; k < count; ++k)
    if (known[k] == f) return k + 1;
  return -1;
}

bool FromIndex(int32_t index, void (*const* known)(), int count, void (*&f)()) {
  if (index < 0 || index > count) return false;
  f = index == 0 ? nullptr : known[index - 1];
  return true;
}
}  // namespace

void ResetPlatform() {
  ResetRuntime();
  ResetScreenImages();
  ResetTimerHook();
}

bool SavePlatformState(StateWriter& w, void (*const* services)(), int serviceCount) {
  bool saved = PcSaveState(w, platformHandlers, platformHandlerCount);
  StatePutRecord(w, screenImages);
  const int32_t kept = IndexOf(timerHook.keptVector.handler, platformHandlers, platformHandlerCount);
  const int32_t service = IndexOf(timerHook.service, services, serviceCount);
  saved = saved && kept >= 0 && service >= 0;
  StatePutRecord(w, kept);
  StatePutRecord(w, timerHook.keptVector.selector);
  StatePutRecord(w, service);
  // Field by field: the record's padding is not reset by its assignment.
  StatePutRecord(w, randSeed);
  StatePutRecord(w, lastSeed);
  StatePutRecord(w, reseedPending);  // its byte as it is: read back as 0 or 1 only
  StatePutRecord(w, randomizeTaken);
  StatePutRecord(w, cpuFlags);
  const uint32_t pending = static_cast<uint32_t>(console.consoleBuffer.size());
  StatePutRecord(w, pending);
  StatePut(w, console.consoleBuffer.data(), pending);
  StatePutRecord(w, console.consoleAtLineStart);
  return saved;
}

bool RestorePlatformState(StateReader& r, void (*const* services)(), int serviceCount) {
  int32_t kept = 0, service = 0;
  uint32_t pending = 0;
  uint8_t reseed = 0;
  if (!PcRestoreState(r, platformHandlers, platformHandlerCount) || !StateGetRecord(r, screenImages) ||
      !StateGetRecord(r, kept) || !StateGetRecord(r, timerHook.keptVector.selector) || !StateGetRecord(r, service) ||
      !StateGetRecord(r, randSeed) || !StateGetRecord(r, lastSeed) || !StateGetRecord(r, reseed) ||
      !StateGetRecord(r, randomizeTaken) || !StateGetRecord(r, cpuFlags) || !StateGetRecord(r, pending))
    return false;
  if (reseed > 1) return StateFail(r);
  reseedPending = reseed != 0;
  if (!FromIndex(kept, platformHandlers, platformHandlerCount, timerHook.keptVector.handler) ||
      !FromIndex(service, services, serviceCount, timerHook.service) || pending > r.size - r.at)
    return StateFail(r);
  console.consoleBuffer.assign(reinterpret_cast<const char*>(r.data + r.at), pending);
  r.at += pending;
  return StateGetRecord(r, console.consoleAtLineStart);
}
