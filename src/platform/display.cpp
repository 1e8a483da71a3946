// Presentation: the mode switches and the copy of a 640x400 image through four 64 KiB
// positions of the VESA window. After the copy the host's display takes its next frame slot.
#include "pc/pc.h"
#include "platform/machine.h"
#include "platform/runtime.h"

#include <cstring>

ScreenImages screenImages;

void ResetScreenImages() { std::memset(&screenImages, 0, sizeof screenImages); }

void SetGraphicsMode() { PcVideoBios(0x4F02, 0x100, 0); }

void SetTextMode() {
  PcVideoBios(0x0003, 0, 0);
  ConsoleNewScreen();
}

void SetBank(uint16_t bank) { PcVideoBios(0x4F05, 0, bank); }

void ShowImage(const uint8_t* image) {
  for (uint16_t bank = 0; bank < 4; ++bank) {
    SetBank(bank);
    const uint32_t bytes = bank < 3 ? 65536u : 59392u;  // 3 * 65536 + 59392 = 256000
    CopyToDosMemory(0xA000, 0, image + bank * 65536u, bytes);
  }
  if (pcHost.presentWait) pcHost.presentWait();
}

void ShowFrame() { ShowImage(frameBuffer); }
