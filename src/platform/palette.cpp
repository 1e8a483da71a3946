// Palette: the RAM copy and the DAC ports. Entries reach the screen only through the DAC.
#include "platform/machine.h"

void SetPaletteEntry(int index, uint8_t r, uint8_t g, uint8_t b) {
  palette[index & 0xFF][0] = r;
  palette[index & 0xFF][1] = g;
  palette[index & 0xFF][2] = b;
}

void SetDacEntry(int index, uint8_t r, uint8_t g, uint8_t b) {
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
