// The I/O port bus: devices claim port ranges; an unclaimed port reads FFh and ignores writes,
// as an empty ISA slot does. Devices map themselves in PcReset.
#include "pc/pc.h"

namespace {
// Wiring rather than state: PcReset unmaps every port and each device maps its own again.
struct PortBus {
  PortReader readers[65536];  // per port: the device's read handler, or null (reads FFh)
  PortWriter writers[65536];  // per port: the device's write handler, or null (ignored)
} bus;
constexpr auto& readers = bus.readers;
constexpr auto& writers = bus.writers;
}  // namespace

void PcMapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  for (uint32_t p = first; p <= last; ++p) readers[p] = reader, writers[p] = writer;
}

void PcUnmapPorts(uint16_t first, uint16_t last) { PcMapPorts(first, last, nullptr, nullptr); }

void PcPortOut(uint16_t port, uint8_t value) {
  if (writers[port]) writers[port](port, value);
}

uint8_t PcPortIn(uint16_t port) { return readers[port] ? readers[port](port) : 0xFF; }
