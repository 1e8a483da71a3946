// Palette: the RAM copy and the DAC ports. Entries reach the screen only through the DAC.
#include "platform/machine.h"

// The mask wraps the index, so 256 lands on entry 0 instead of past the table.
void SetPaletteEntry(int index, uint8_t r, uint8_t g, uint8_t b) {
  palette[index & 0xFF][0] = r;
  palette[index & 0xFF][1] = g;
  palette[index & 0xFF][2] = b;
}

void SetDacEntry(int index, uint8_t r, uint8_t g, uint8_t b) {
  // One index write, then exactly three data accesses in red, green, blue order; port 3C7h selects
  // the entry for reading instead.
  PortOut(0x3C8, static_cast<uint8_t>(index));
  PortOut(0x3C9, r);
  PortOut(0x3C9, g);
  PortOut(0x3C9, b);
}

void GetDacEntry(int index, uint8_t& r, uint8_t& g, uint8_t& b) {
  PortOut(0x3C7, static_cast<uint8_t>(index));
  r = PortIn(0x3C9);
  g = PortIn(0x3C9);
  b = PortIn(0x3C9);
}

void CopyDacEntryToPalette(int index) {
  uint8_t r, g, b;
  GetDacEntry(index, r, g, b);
  SetPaletteEntry(index, r, g, b);
}

// There is no lower bound: the cast turns -1 into 255.
uint8_t AtMost(int value, int cap) { return static_cast<uint8_t>(value < cap ? value : cap); }

uint8_t LessFloored(int value, int amount) {
  return static_cast<uint8_t>(value > amount ? value - amount : 0);
}

void WarmRampEntry(int i, uint8_t& r, uint8_t& g, uint8_t& b) {
  const int q = i >> 6, j = i & 63;
  if (q < 3) {
    // Entry 191 (q 2, j 63) gives 63, 47, 23, so the last quarter continues without a jump.
    r = static_cast<uint8_t>(21 * q + j / 3);
    g = static_cast<uint8_t>(16 * q + j / 4);
    b = static_cast<uint8_t>(8 * q + j / 8);
  } else {
    // Red is at the DAC's 6-bit maximum; entry 255 ends at 63, 63, 39.
    r = 63;
    g = static_cast<uint8_t>(48 + j / 4);
    b = static_cast<uint8_t>(24 + j / 4);
  }
}
