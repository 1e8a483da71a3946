// The streaming step of the tick: half a pattern buffer to the card every 192 ticks along
// the order list, then silence. It knows the card only through the driver.
#include "sound/song.h"
#include "platform/machine.h"
#include "sound/sound.h"

MusicStreamState musicStream;  // tickInHalf starts at 190: the first refill falls on the second tick

void StreamMusicTick() {
  if (!musicOn || orderPosition >= orderLength) return;
  if (tickInHalf != 191) {
    ++tickInHalf;
    return;
  }
  const uint8_t* source = patternBuffers[orderList[orderPosition]] + (halfIndex == 1 ? dmaBufferBytes : 0);
  CopyToDosMemory(dmaBuffer.segment, 0, source, dmaBufferBytes);
  RearmTransfer();
  StartOutput();
  tickInHalf = 0;
  if (halfIndex == 0) {
    halfIndex = 1;
  } else {
    halfIndex = 0;
    ++orderPosition;
  }
}
