// Machine services: the screen-sized buffers and palette, presentation through the VESA
// window, the DAC, retrace, keyboard, timer hook and DOS memory. The only layer that touches
// the virtual PC's ports and memory; it knows nothing of scenes.
#pragma once

#include <cstdint>

#include "pc/screen.h"

// The machine's images. Each record below holds one module's state, every field commented
// once; the names the show uses are references into the record, and one reset per record
// puts it back to power-on.
// Images of palette indices, row-major, 640 bytes a row, row 0 at the top; zero at start.
struct ScreenImages {
  uint8_t frameBuffer[screenBytes];  // what ShowFrame presents; every scene draws here
  uint8_t workBufferA[screenBytes];  // work image (textures, maps), reused by scenes
  uint8_t workBufferB[screenBytes];  // work image (glow layers, dissolves)
  uint8_t workBufferC[screenBytes];  // work image (height fields, scratch)
  uint8_t palette[256][3];           // RAM colour table, R G B each 0..63
};
extern ScreenImages screenImages;
inline constexpr auto& frameBuffer = screenImages.frameBuffer;
inline constexpr auto& workBufferA = screenImages.workBufferA;
inline constexpr auto& workBufferB = screenImages.workBufferB;
inline constexpr auto& workBufferC = screenImages.workBufferC;
inline constexpr auto& palette = screenImages.palette;
void ResetScreenImages();  // every image and the palette to zero

// Display.
void SetGraphicsMode();
void SetTextMode();
void SetBank(uint16_t bank);
void ShowFrame();
void ShowImage(const uint8_t* image);

// Palette.
void SetPaletteEntry(int index, uint8_t r, uint8_t g, uint8_t b);
void SetDacEntry(int index, uint8_t r, uint8_t g, uint8_t b);
void GetDacEntry(int index, uint8_t& r, uint8_t& g, uint8_t& b);
void CopyDacEntryToPalette(int index);  // the RAM entry := what the DAC holds there
// Colour component helpers shared by the scenes' palette work.
uint8_t AtMost(int value, int cap);          // value, or cap where value is above it
uint8_t LessFloored(int value, int amount);  // value - amount, or 0 where that is not above 0
// Entry i (0..255) of the warm ramp: black through orange up to pale yellow, four steps of 64.
void WarmRampEntry(int i, uint8_t& r, uint8_t& g, uint8_t& b);

// Timing and input.
void WaitRetrace();
bool PollKeyboard();  // one poll of port 60h; true when the last scan code is Esc's make code
void SetTimerRate(uint16_t divisor);
void DisableInterrupts();
void EnableInterrupts();
void IdleWait();  // body of every busy-wait: lets the tick in instead of burning the core

struct IntVector {
  void (*handler)();  // protected-mode entry point; null is the BIOS's do-nothing handler
  uint16_t selector;
};
IntVector GetIntVector(uint8_t number);
void SetIntVector(uint8_t number, IntVector vector);
struct TimerHook {
  IntVector keptVector = {};      // 1Ch vector found by HookTimer, put back by UnhookTimer
  void (*service)() = nullptr;    // run by TickHandler on every tick, interrupts masked
};
extern TimerHook timerHook;
void ResetTimerHook();  // no service, no kept vector
void TickHandler();

// The whole platform and the virtual PC under it (platform_state.cpp): power-on, and a save
// state's part of them. services: the timer services the caller may have hooked, stored by
// their place in that list; false from a save when one hooked is not in it.
struct StateWriter;
struct StateReader;
void ResetPlatform();  // the runtime's records, the images and the timer hook; not the PC
bool SavePlatformState(StateWriter& w, void (*const* services)(), int serviceCount);
bool RestorePlatformState(StateReader& r, void (*const* services)(), int serviceCount);
void HookTimer(void (*service)());  // keeps the old 1Ch vector, installs TickHandler, 50 Hz
void UnhookTimer();  // 18.2 Hz, old vector back

// DOS memory and ports.
void AllocDosBlock(uint32_t size, uint16_t& segment, uint16_t& selector);
void FreeDosBlock(uint16_t selector);
void SplitDmaAddress(uint16_t segment, uint16_t offset, uint8_t& page, uint16_t& pageOffset);
void CopyToDosMemory(uint16_t segment, uint16_t offset, const void* source, uint32_t count);
void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);
