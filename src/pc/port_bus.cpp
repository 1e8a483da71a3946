// The I/O port bus: devices claim port ranges; an unclaimed port reads FFh and ignores writes,
// as an empty ISA slot does. Devices map themselves in PcReset.
#include "pc/pc.h"

namespace {
PortReader readers[65536];
PortWriter writers[65536];
}  // namespace

void PcMapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  for (uint32_t p = first; p <= last; ++p) readers[p] = reader, writers[p] = writer;
}

void PcUnmapPorts(uint16_t first, uint16_t last) { PcMapPorts(first, last, nullptr, nullptr); }

void PcPortOut(uint16_t port, uint8_t value) {
  if (writers[port]) writers[port](port, value);
}

uint8_t PcPortIn(uint16_t port) { return readers[port] ? readers[port](port) : 0xFF; }
