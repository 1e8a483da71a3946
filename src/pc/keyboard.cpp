// Keyboard controller data port and the DOS type-ahead buffer.
//
//   60h (read)  the last scan code the keyboard delivered: make code, or break code (| 80h)
// DOS 0Ch/06h (flush, then direct console input): empties the buffer; the character read is
// discarded by the show, so only the emptying is modelled. Left out: 64h status, commands,
// LEDs, the BIOS shift state.
#include "pc/pc.h"
#include "pc/state_io.h"

std::atomic<uint8_t> keyboardScanCode{0};
std::atomic<int> keyboardTypeAhead{0};
uint8_t (*keyboardFilter)(uint8_t scanCode) = nullptr;

namespace {
uint8_t KeyboardRead(uint16_t) {
  const uint8_t code = keyboardScanCode.load();
  return keyboardFilter ? keyboardFilter(code) : code;
}
}  // namespace

void PcKeyEvent(uint8_t scanCode, bool producesCharacter) {
  keyboardScanCode.store(scanCode);
  if (producesCharacter && keyboardTypeAhead.load() < 15) keyboardTypeAhead.fetch_add(1);
}

void PcDosFlushAndRead() { keyboardTypeAhead.store(0); }

void PcSaveKeyboard(StateWriter& w) {
  StatePutRecord(w, keyboardScanCode.load());
  StatePutRecord(w, keyboardTypeAhead.load());
}

bool PcRestoreKeyboard(StateReader& r) {
  uint8_t code = 0;
  int typeAhead = 0;
  if (!StateGetRecord(r, code) || !StateGetRecord(r, typeAhead)) return false;
  if (typeAhead < 0 || typeAhead > 15) return StateFail(r);
  keyboardScanCode.store(code);
  keyboardTypeAhead.store(typeAhead);
  return true;
}

// Atomics (the window's thread gives keys) cannot be assigned as a record: field by field.
void PcResetKeyboard() {
  keyboardScanCode.store(0);
  keyboardTypeAhead.store(0);
  PcMapPorts(0x60, 0x60, KeyboardRead, nullptr);
}
