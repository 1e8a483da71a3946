// The virtual PC under the machine and sound services: physical memory with a DOS-style
// allocator, an I/O port bus, the VESA window over video memory, the VGA DAC and retrace,
// the keyboard port, the interval timer with its interrupt, the DMA controller, the sound
// card with its output stream, and the time of day.
// It knows nothing of the show; a host (headless, window, capture) drives its time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "pc/pc_host.h"
#include "pc/screen.h"
#include "pc/target.h"  // PcWide

// ---- Time -------------------------------------------------------------------------------
// Machine time, the host's link and what a host calls are in pc_host.h.
extern PcHostLink pcHost;  // a host must attach before the machine is used

// ---- Memory -----------------------------------------------------------------------------
// 1 MiB + 64 KiB addressed physically (segment*16 + offset); A0000h..AFFFFh is the VESA window.
constexpr uint32_t pcMemorySize = 0x110000;
extern uint8_t pcMemory[pcMemorySize];
void PcWriteMemory(uint32_t physical, const void* source, uint32_t count);
uint8_t PcReadByte(uint32_t physical);

// DOS paragraph allocator over the free conventional memory, first fit: a block allocated
// while another is held lands behind it. Returns false when no gap is big enough.
constexpr uint16_t dosArenaFirstDefault = 0x1234;  // first free paragraph after the program
constexpr uint16_t dosArenaEnd = 0xA000;           // end of conventional memory (exclusive)
void DosResetArena(uint16_t firstSegment = dosArenaFirstDefault);
bool DosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& selector);
bool DosFree(uint16_t selector);
int DosBlocksHeld();

// ---- Port bus ---------------------------------------------------------------------------
using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);
void PcMapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);
void PcUnmapPorts(uint16_t first, uint16_t last);
void PcPortOut(uint16_t port, uint8_t value);
uint8_t PcPortIn(uint16_t port);  // unmapped ports read FFh

// ---- Display: VESA window and video memory ----------------------------------------------
// Device state is in records, every field commented once; the names used elsewhere are
// references into them. Each device's PcReset... puts its record back to power-on.
constexpr uint32_t videoMemorySize = 4 * 65536;  // the 256000 visible bytes plus bank slack
struct VesaState {
  uint8_t videoMemory[videoMemorySize] = {};  // one byte a pixel in mode 100h, row-major
  uint16_t videoMode = 3;                // 3 = 80x25 text, 0x100 = 640x400x256
  uint16_t videoBank = 0;                // position of window A in 64 KiB steps, 0..3
};
extern VesaState vesa;
inline constexpr auto& videoMemory = vesa.videoMemory;
inline constexpr auto& videoMode = vesa.videoMode;
inline constexpr auto& videoBank = vesa.videoBank;
extern std::mutex pcDisplayLock;  // held while video memory or the DAC change
void PcVideoBios(uint16_t ax, uint16_t bx, uint16_t dx);  // interrupt 10h, AX/BX/DX in

// ---- VGA DAC and retrace ----------------------------------------------------------------
struct VgaDac {
  uint8_t dacTable[256][3];  // what the display shows, 6-bit components 0..63
  uint8_t writeIndex;        // entry the next 3C9h write goes to
  uint8_t writeComponent;    // 0..2: R, G, B of that entry
  uint8_t readIndex;         // entry the next 3C9h read comes from
  uint8_t readComponent;     // 0..2: R, G, B of that entry
};
extern VgaDac vgaDac;
inline constexpr auto& dacTable = vgaDac.dacTable;
bool PcRetraceActive(PcTime t);
PcTime PcNextRetraceEdge(PcTime t);  // next start or end of a vertical retrace after t

// ---- Keyboard ---------------------------------------------------------------------------
extern std::atomic<uint8_t> keyboardScanCode;  // last make or break code delivered
extern std::atomic<int> keyboardTypeAhead;     // characters waiting in the DOS buffer
extern uint8_t (*keyboardFilter)(uint8_t scanCode);  // host override of port 60h, or null
void PcKeyEvent(uint8_t scanCode, bool producesCharacter);
void PcDosFlushAndRead();  // DOS 0Ch/06h: empty the type-ahead buffer, read without waiting

// ---- Interval timer and interrupts -------------------------------------------------------
struct PitChannel0 {
  uint32_t divisor;   // 1..65536 (a programmed 0 means 65536)
  std::atomic<PcTime> nextTick;  // machine time of the next output pulse
  uint8_t mode;       // last control byte
  bool highNext;      // lo/hi write sequence: next byte is the high byte
  uint8_t lowByte;    // low byte waiting for its high byte
};
extern PitChannel0 pit;
using InterruptHandler = void (*)();
struct PcVector {
  InterruptHandler handler;  // null: the BIOS's handler that only returns
  uint16_t selector;
};
// The interrupt path: the vectors, a tick held while masked, and the host's observer of ticks
// (wiring, not part of a state). Reset whole by PcResetPit.
struct InterruptPath {
  PcVector interruptVectors[256] = {};  // by interrupt number
  bool tickPending = false;             // a tick came due while masked (single-threaded hosts)
  void (*pcAfterTick)() = nullptr;      // host observer, run after each delivered timer tick
};
extern InterruptPath interruptPath;
inline constexpr auto& interruptVectors = interruptPath.interruptVectors;
inline constexpr auto& pcAfterTick = interruptPath.pcAfterTick;
void PcMaskInterrupts();       // CLI from the program; ticks wait until PcUnmaskInterrupts
// Ticks wait while a save or restore reads or writes the whole machine from another thread.
void PcHoldTicks();
void PcReleaseTicks();
void PcUnmaskInterrupts();
bool PcInInterrupt();

// ---- DOS time of day ----------------------------------------------------------------------
void PcTimeOfDay(uint8_t& hours, uint8_t& minutes, uint8_t& seconds, uint8_t& hundredths);

// ---- DMA controller (8237, first controller: 8-bit channels 0-3) ----------------------------
struct DmaChannelState {
  uint8_t page;             // physical address bits 16-23
  uint16_t baseAddress;     // as last programmed
  uint16_t currentAddress;  // next byte's page offset; wraps inside the page
  uint16_t baseCount;       // as last programmed: bytes - 1
  uint16_t currentCount;    // bytes still to move - 1; FFFFh after the terminal count
  uint8_t mode;             // last mode byte for this channel
  bool masked;              // true: the channel moves nothing
  bool terminalCount;       // reached; cleared by programming address or count again
};
struct DmaController {
  DmaChannelState dmaChannels[4] = {};  // channels 0-3
  bool dmaFlipFlopHigh = false;         // next address/count byte is the high byte
  void (*dmaObserver)() = nullptr;      // run before every register access (the sound card catches up)
};
extern DmaController dmaController;
inline constexpr auto& dmaChannels = dmaController.dmaChannels;
inline constexpr auto& dmaFlipFlopHigh = dmaController.dmaFlipFlopHigh;
inline constexpr auto& dmaObserver = dmaController.dmaObserver;
// Whether the channel would answer a device's request for a memory-to-device byte now.
bool DmaChannelReady(int channel);
// One device cycle on the channel: false (nothing moved) unless it is ready.
bool DmaFetch(int channel, uint8_t& value);

// ---- Sound card (8-bit DSP) and its output stream ----------------------------------------
extern std::recursive_mutex pcSoundLock;  // the card, the DMA controller and memory writes
extern void (*pcMemoryObserver)();        // run before every memory write (the card catches up)
void PcSoundCardCatchUp();  // plays every slot finished by now (DMA and the ring move with it)
struct SoundCardStatus {
  bool speakerOn;
  uint8_t timeConstant;
  uint32_t rate;            // output samples a second
  uint32_t blockRemaining;  // bytes the running output block still wants; 0 = no block
  bool commandPending;      // a command byte waits for its arguments
};
SoundCardStatus PcSoundCardStatus();

// Everything above back to power-on state (tests and repeated runs); each device maps its
// ports again; the sound card keeps the base given to PcPlaceSoundCard.
void PcReset();
// Power-on: the card back at its default base 220h, then PcReset.
void PcPowerOn();
void PcResetMemory();  // all zero, the DOS arena empty
void PcResetVesa();
void PcResetVga();
void PcResetKeyboard();
void PcResetPit();
void PcResetDma();
void PcResetSoundCard();

// ---- Save states ----------------------------------------------------------------------------
// The machine as data: machine time, memory, every device's registers, the card's ring. An
// interrupt handler is stored as its place in known (the handlers the program installs);
// false when a vector holds one that is not there. A restore changes the devices only; the
// host sets its clock first, to PcStateTime of the state (pc_host.h). False: the state is not whole or
// holds a value out of range (the machine is then half restored: power it on again).
struct StateWriter;
struct StateReader;
bool PcSaveState(StateWriter& w, const InterruptHandler* known, int knownCount);
bool PcRestoreState(StateReader& r, const InterruptHandler* known, int knownCount);
void PcSaveMemory(StateWriter& w);
bool PcRestoreMemory(StateReader& r);
void PcSaveVesa(StateWriter& w);
bool PcRestoreVesa(StateReader& r);
void PcSaveVga(StateWriter& w);
bool PcRestoreVga(StateReader& r);
void PcSaveKeyboard(StateWriter& w);
bool PcRestoreKeyboard(StateReader& r);
bool PcSaveInterrupts(StateWriter& w, const InterruptHandler* known, int knownCount);
bool PcRestoreInterrupts(StateReader& r, const InterruptHandler* known, int knownCount);
void PcSaveDma(StateWriter& w);
bool PcRestoreDma(StateReader& r);
void PcSaveSoundCard(StateWriter& w);
bool PcRestoreSoundCard(StateReader& r);
