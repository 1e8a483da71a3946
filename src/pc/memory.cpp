// Physical memory of the virtual PC and the DOS/DPMI paragraph allocator over it.
//
//   0000:0000 .. 9FFF:000F  conventional memory; the allocator hands out blocks between the
//                           end of the program (dosArenaFirstDefault) and A000h, first fit.
//   A000:0000 .. A000:FFFF  VESA window A: writes land in video memory at bank * 64 KiB.
//   B000:0000 .. 10FFEF     plain memory (text screen, ROM and the high area are not modelled).
// Each block gets a selector, as DPMI 0100h gives one; 0101h frees by selector.
#include <algorithm>
#include <cstring>

#include "pc/pc.h"
#include "pc/state_io.h"

uint8_t pcMemory[pcMemorySize];

namespace {
struct DosBlock {
  uint16_t segment;     // first paragraph of the block
  uint16_t paragraphs;  // size in 16-byte paragraphs
  uint16_t selector;    // protected-mode selector handed out; 0: slot unused
};
constexpr int maxDosBlocks = 64;
// The allocator's state; DosResetArena is its reset.
struct DosArena {
  DosBlock dosBlocks[maxDosBlocks] = {};          // blocks held, in no order
  uint16_t arenaFirst = dosArenaFirstDefault;     // first free paragraph after the program
  uint16_t nextSelector = 0x00A7;                 // selector of the next allocation, from 00A7h in steps of 8
} arena;
constexpr auto& dosBlocks = arena.dosBlocks;
constexpr auto& arenaFirst = arena.arenaFirst;
constexpr auto& nextSelector = arena.nextSelector;

constexpr uint32_t windowStart = 0xA0000;
constexpr uint32_t windowEnd = 0xB0000;
}  // namespace

void PcWriteMemory(uint32_t physical, const void* source, uint32_t count) {
  std::lock_guard<std::recursive_mutex> soundGuard(pcSoundLock);  // DMA reads see before or after
  if (pcMemoryObserver) pcMemoryObserver();
  const auto* bytes = static_cast<const uint8_t*>(source);
  while (count > 0) {
    if (physical >= pcMemorySize) return;  // past the addressable range: dropped, as on the bus
    if (physical >= windowStart && physical < windowEnd) {
      const uint32_t run = std::min(count, windowEnd - physical);
      const uint32_t target = videoBank * 65536u + (physical - windowStart);
      std::lock_guard<std::mutex> guard(pcDisplayLock);
      if (target < videoMemorySize)
        std::memcpy(videoMemory + target, bytes, std::min(run, videoMemorySize - target));
      physical += run, bytes += run, count -= run;
      continue;
    }
    const uint32_t limit = physical < windowStart ? windowStart : pcMemorySize;
    const uint32_t run = std::min(count, limit - physical);
    std::memcpy(pcMemory + physical, bytes, run);
    physical += run, bytes += run, count -= run;
  }
}

uint8_t PcReadByte(uint32_t physical) {
  if (physical >= pcMemorySize) return 0xFF;
  if (physical >= windowStart && physical < windowEnd) {
    const uint32_t target = videoBank * 65536u + (physical - windowStart);
    return target < videoMemorySize ? videoMemory[target] : 0xFF;
  }
  return pcMemory[physical];
}

void DosResetArena(uint16_t firstSegment) {
  ResetRecord(arena);
  arenaFirst = firstSegment;
}

void PcResetMemory() {
  std::memset(pcMemory, 0, sizeof pcMemory);
  DosResetArena();
}

void PcSaveMemory(StateWriter& w) {
  StatePut(w, pcMemory, sizeof pcMemory);
  StatePutRecord(w, arena);
}

bool PcRestoreMemory(StateReader& r) {
  if (!StateGet(r, pcMemory, sizeof pcMemory) || !StateGetRecord(r, arena)) return false;
  for (const DosBlock& b : dosBlocks)
    if (b.selector != 0 && uint32_t{b.segment} + b.paragraphs > dosArenaEnd) return StateFail(r);
  return true;
}

bool DosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& selector) {
  // First fit: walk the gaps between held blocks in address order.
  uint32_t candidate = arenaFirst;
  for (;;) {
    bool moved = false;
    for (const DosBlock& b : dosBlocks) {
      if (b.selector == 0) continue;
      const uint32_t bEnd = uint32_t{b.segment} + b.paragraphs;
      if (candidate < bEnd && candidate + paragraphs > b.segment) {
        candidate = bEnd;
        moved = true;
      }
    }
    if (!moved) break;
  }
  if (candidate + paragraphs > dosArenaEnd) return false;
  for (DosBlock& b : dosBlocks) {
    if (b.selector != 0) continue;
    b = {static_cast<uint16_t>(candidate), paragraphs, nextSelector};
    nextSelector = static_cast<uint16_t>(nextSelector + 8);
    segment = b.segment;
    selector = b.selector;
    return true;
  }
  return false;
}

bool DosFree(uint16_t selector) {
  for (DosBlock& b : dosBlocks) {
    if (b.selector != 0 && b.selector == selector) {
      b = {};
      return true;
    }
  }
  return false;
}

int DosBlocksHeld() {
  int n = 0;
  for (const DosBlock& b : dosBlocks) n += b.selector != 0;
  return n;
}
