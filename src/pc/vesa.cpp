// Video BIOS and the VESA window.
//
//   INT 10h AX=0003h        text mode 80x25 (the window shows nothing of video memory)
//   INT 10h AX=4F02h BX=100h 640x400, 256 colours, one byte a pixel; clears video memory
//   INT 10h AX=4F05h BH=0 BL=0 DX=n  window A at n * 64 KiB (granularity fixed at 64 KiB)
// Left out: mode information, other modes, window B, the text screen's contents, and the
// DAC reset a real mode switch may do (the show writes every entry before it shows a frame).
#include <cstring>

#include "pc/pc.h"
#include "pc/state_io.h"

VesaState vesa;

void PcResetVesa() { ResetRecord(vesa); }
void PcSaveVesa(StateWriter& w) { StatePutRecord(w, vesa); }
bool PcRestoreVesa(StateReader& r) {
  if (!StateGetRecord(r, vesa)) return false;
  return videoBank < 4 || StateFail(r);
}
std::mutex pcDisplayLock;

void PcVideoBios(uint16_t ax, uint16_t bx, uint16_t dx) {
  std::lock_guard<std::mutex> guard(pcDisplayLock);
  if (ax == 0x0003) {
    videoMode = 3;
  } else if (ax == 0x4F02 && (bx & 0x1FF) == 0x100) {
    videoMode = 0x100;
    videoBank = 0;
    std::memset(videoMemory, 0, sizeof videoMemory);
  } else if (ax == 0x4F05 && bx == 0) {
    videoBank = dx < 4 ? dx : videoBank;  // positions past the 256 KiB are not backed
  }
}
