// VGA colour DAC and input status register.
//
//   3C7h (write)  read index: the next reads from 3C9h start at this entry, component R
//   3C8h (write)  write index: the next writes to 3C9h start at this entry, component R
//   3C9h (r/w)    data: R, G, B in turn (6 bits; upper bits of a write are dropped); after B
//                 the index moves to the next entry (wrapping 255 -> 0)
//   3DAh (read)   input status 1: bit 3 set during the vertical retrace
// Timing: 640x400 at 25.175 MHz, 800 x 449 per refresh (about 70.086 Hz); retrace is lines
// 412-413. Left out: 3C6h pixel mask, display-enable bit 0, reading 3C8h back.
#include <cmath>
#include <cstring>

#include "pc/pc.h"
#include "pc/state_io.h"
#include "pc/time_ratio.h"

VgaDac vgaDac;

namespace {
constexpr auto& writeIndex = vgaDac.writeIndex;
constexpr auto& writeComponent = vgaDac.writeComponent;
constexpr auto& readIndex = vgaDac.readIndex;
constexpr auto& readComponent = vgaDac.readComponent;

// One line lasts 800 pixels of 25.175 MHz; in timer clocks: line L starts at
// L * 800 * pitInputHz / 25175000.
constexpr uint64_t pixelHz = 25175000;
constexpr uint64_t linesPerRefresh = 449;
constexpr uint64_t retraceFirstLine = 412;
constexpr uint64_t retraceEndLine = 414;

constexpr uint64_t lineClocks = 800ull * pitInputHz;  // a line in timer clocks, times pixelHz
static_assert(ScaleFits(pixelHz, lineClocks) && ScaleFits(lineClocks, pixelHz));

uint64_t LineAt(PcTime t) { return ScaleDown(t, pixelHz, lineClocks); }  // lines since power-on

PcTime LineStart(uint64_t line) { return ScaleUp(line, lineClocks, pixelHz); }  // first time LineAt gives line

uint8_t DacRead(uint16_t port) {
  if (port == 0x3C9) {
    std::lock_guard<std::mutex> guard(pcDisplayLock);
    const uint8_t v = dacTable[readIndex][readComponent];
    if (++readComponent == 3) readComponent = 0, ++readIndex;
    return v;
  }
  if (port == 0x3DA) return PcRetraceActive(PcNow()) ? 0x08 : 0x00;
  return 0xFF;
}

void DacWrite(uint16_t port, uint8_t value) {
  if (port == 0x3C7) {
    readIndex = value, readComponent = 0;
  } else if (port == 0x3C8) {
    writeIndex = value, writeComponent = 0;
  } else if (port == 0x3C9) {
    std::lock_guard<std::mutex> guard(pcDisplayLock);
    dacTable[writeIndex][writeComponent] = value & 0x3F;
    if (++writeComponent == 3) writeComponent = 0, ++writeIndex;
  }
}
}  // namespace

bool PcRetraceActive(PcTime t) {
  const uint64_t line = LineAt(t) % linesPerRefresh;
  return line >= retraceFirstLine && line < retraceEndLine;
}

PcTime PcNextRetraceEdge(PcTime t) {
  const uint64_t line = LineAt(t);
  const uint64_t base = line - line % linesPerRefresh;
  const uint64_t within = line % linesPerRefresh;
  uint64_t next;
  if (within < retraceFirstLine) next = base + retraceFirstLine;
  else if (within < retraceEndLine) next = base + retraceEndLine;
  else next = base + linesPerRefresh + retraceFirstLine;
  return LineStart(next);
}

uint8_t DacToByte(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

void PcSnapshotIndexed(uint8_t* pixels, uint8_t (*rgb)[3]) {
  std::lock_guard<std::mutex> guard(pcDisplayLock);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) rgb[i][c] = DacToByte(dacTable[i][c]);
  for (uint32_t i = 0; i < screenBytes; ++i) pixels[i] = videoMode == 0x100 ? videoMemory[i] : 0;
}

void PcSaveVga(StateWriter& w) { StatePutRecord(w, vgaDac); }
bool PcRestoreVga(StateReader& r) { return StateGetRecord(r, vgaDac); }

void PcWithScreen(void (*use)(const uint8_t* indices, const uint8_t (*dac)[3], void* context), void* context) {
  std::lock_guard<std::mutex> guard(pcDisplayLock);
  use(videoMemory, dacTable, context);
}

void PcResetVga() {
  ResetRecord(vgaDac);
  PcMapPorts(0x3C7, 0x3C9, DacRead, DacWrite);
  PcMapPorts(0x3DA, 0x3DA, DacRead, DacWrite);
}
