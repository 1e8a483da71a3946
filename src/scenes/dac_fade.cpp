// A palette fade step shared by the flight scenes: read back from the DAC, so the fade works
// on what is shown, whatever the RAM palette holds.
#include "platform/machine.h"
#include "scenes/scenes.h"

void DarkenDacEntries(int count) {
  for (int i = 0; i < count; ++i) {
    uint8_t rgb[3];
    GetDacEntry(i, rgb[0], rgb[1], rgb[2]);
    for (uint8_t& c : rgb)
      if (c > 0) --c;
    SetDacEntry(i, rgb[0], rgb[1], rgb[2]);
  }
}
