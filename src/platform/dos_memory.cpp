// DOS memory and ports: DPMI-style blocks, physical addresses for DMA, copies into
// conventional memory (the VESA window included), single-byte port I/O.
#include "pc/pc.h"
#include "platform/machine.h"

void AllocDosBlock(uint32_t size, uint16_t& segment, uint16_t& selector) {
  const uint32_t paragraphs = (size + 15) / 16;
  // A failed request leaves the outputs as they were: the show never examines the result.
  DosAllocate(static_cast<uint16_t>(paragraphs > 0xFFFF ? 0xFFFF : paragraphs), segment, selector);
}

void FreeDosBlock(uint16_t selector) { DosFree(selector); }

void SplitDmaAddress(uint16_t segment, uint16_t offset, uint8_t& page, uint16_t& pageOffset) {
  const uint32_t address = uint32_t{segment} * 16u + offset;
  page = static_cast<uint8_t>(address >> 16);
  pageOffset = static_cast<uint16_t>(address & 0xFFFF);
}

void CopyToDosMemory(uint16_t segment, uint16_t offset, const void* source, uint32_t count) {
  PcWriteMemory(uint32_t{segment} * 16u + offset, source, count);
}

void PortOut(uint16_t port, uint8_t value) { PcPortOut(port, value); }

uint8_t PortIn(uint16_t port) { return PcPortIn(port); }
