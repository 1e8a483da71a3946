// Sound: the card driver, the song tables' renderer and the streaming step of the tick.
#pragma once

#include <cstdint>

// Driver state.
extern uint16_t sbBase;     // I/O base of the card once found: 220h, 240h, 260h or 280h
extern bool soundEnabled;   // probe result; cleared by the command line digit 0
extern uint16_t dmaChannel; // DMA channel, default 1; set by a command-line digit 1..9
struct DmaBuffer {
  uint16_t selector;  // protected-mode selector of the block (to free it)
  uint16_t segment;   // real-mode segment; the buffer starts at segment:0
  uint8_t page;       // physical address bits 16..23
  uint16_t offset;    // physical address bits 0..15
};
extern DmaBuffer dmaBuffer;

bool ProbeCard();
bool ResetDsp();
void WriteDsp(uint8_t value);
void SetTimeConstant(uint8_t tc);
void SpeakerOn();
void StartOutput();
void AllocateDmaBuffer();
void ArmCard();
void RearmTransfer();
void ShutdownCard();

// Prerenderer: fills the 17 pattern buffers, one progress dot a pattern.
void RenderMusic();

// Streaming step, run by TickService on every tick before the clocks advance.
void StreamMusicTick();

// Back to the state of a freshly loaded program.
void ResetSoundState();
