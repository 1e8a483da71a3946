// The card driver: probe and reset of the DSP, its commands, the 8237 primitives, the DMA
// buffer inside one 64 KiB page, arming, re-arming and shutdown. Port I/O only; it knows
// nothing of the song or the tick.
#include <string_view>

#include "platform/machine.h"
#include "platform/runtime.h"
#include "sound/sound.h"

SoundDriverState soundDriver;

namespace {
constexpr uint16_t probeBases[4] = {0x220, 0x240, 0x260, 0x280};
constexpr uint8_t pagePorts[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
constexpr uint8_t addressPorts[8] = {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC};
constexpr uint8_t countPorts[8] = {0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE};

uint16_t MaskPort(uint16_t channel) { return channel > 3 ? 0xD4 : 0x0A; }
uint16_t ModePort(uint16_t channel) { return channel > 3 ? 0xD6 : 0x0B; }
uint16_t FlipFlopPort(uint16_t channel) { return channel > 3 ? 0xD8 : 0x0C; }
bool HasTables(uint16_t channel) { return channel < 8; }  // digits 8 and 9 name no channel

void OutWord(uint16_t port, uint16_t value) {
  PortOut(port, static_cast<uint8_t>(value & 0xFF));
  PortOut(port, static_cast<uint8_t>(value >> 8));
}

void BeginSoundOffLine() { WriteText("! ", 16); }

void EndSoundOffLine(std::string_view why) {
  WriteText(why);
  WriteText(": sound disabled !");
  WriteLine();
  soundEnabled = false;
}

void SoundOffLine(std::string_view why) {
  BeginSoundOffLine();
  EndSoundOffLine(why);
}

// A failed request leaves the selector as it was; no real block has selector 0.
bool AllocateBlock(uint16_t& segment, uint16_t& selector) {
  selector = 0;
  AllocDosBlock(dmaBufferBytes, segment, selector);
  return selector != 0;
}
}  // namespace

bool ResetDsp() {
  PortOut(static_cast<uint16_t>(sbBase + 0x6), 1);
  for (int i = 0; i < 3; ++i) PortIn(static_cast<uint16_t>(sbBase + 0x6));  // delay only
  PortOut(static_cast<uint16_t>(sbBase + 0x6), 0);
  for (int i = 0; i < 0x35; ++i) PortIn(static_cast<uint16_t>(sbBase + 0x6));
  return PortIn(static_cast<uint16_t>(sbBase + 0xA)) == 0xAA;
}

bool ProbeCard() {
  for (const uint16_t base : probeBases) {
    sbBase = base;
    if (ResetDsp()) return true;
  }
  return false;
}

void WriteDsp(uint8_t value) {
  const uint16_t port = static_cast<uint16_t>(sbBase + 0xC);
  for (int polls = 0; polls < 65535 && (PortIn(port) & 0x80); ++polls) {}
  PortOut(port, value);  // written even after a time-out
}

void SetTimeConstant(uint8_t tc) {
  WriteDsp(0x40);
  WriteDsp(tc);
}

void SpeakerOn() { WriteDsp(0xD1); }

void StartOutput() {
  WriteDsp(0x14);
  WriteDsp(0xFF);
  WriteDsp(0xFF);
}

void DmaSetMode(uint16_t channel, uint8_t mode) {
  if (HasTables(channel)) PortOut(ModePort(channel), mode);
}

void DmaMask(uint16_t channel) {
  if (HasTables(channel)) PortOut(MaskPort(channel), static_cast<uint8_t>(4 + (channel & 3)));
}

void DmaUnmask(uint16_t channel) {
  if (HasTables(channel)) PortOut(MaskPort(channel), static_cast<uint8_t>(channel & 3));
}

void DmaClearFlipFlop(uint16_t channel) {
  if (HasTables(channel)) PortOut(FlipFlopPort(channel), 1);
}

void DmaSetPage(uint16_t channel, uint8_t page) {
  if (HasTables(channel)) PortOut(pagePorts[channel], page);
}

void DmaSetAddress(uint16_t channel, uint16_t offset) {
  if (HasTables(channel)) OutWord(addressPorts[channel], offset);
}

void DmaSetCount(uint16_t channel, uint16_t count) {
  if (HasTables(channel)) OutWord(countPorts[channel], count);
}

void AllocateDmaBuffer() {
  if (dmaChannel > 3) {
    // 14h is 8-bit output: only the first controller's channels can carry it.
    BeginSoundOffLine();
    WriteText("DMA channel ");
    WriteInt(dmaChannel);
    EndSoundOffLine(" cannot carry 8-bit sound (use 1 to 3)");
    return;
  }
  uint16_t segment = 0, selector = 0;
  if (!AllocateBlock(segment, selector)) {
    SoundOffLine("no DOS memory for the DMA buffer");
    return;
  }
  uint8_t page = 0;
  uint16_t offset = 0;
  SplitDmaAddress(segment, 0, page, offset);
  // Allocating before freeing puts each new block behind the old one; the bound keeps an
  // allocator that hands the freed place back from looping for ever.
  for (int attempt = 1; offset > 0x7FFF; ++attempt) {
    const uint16_t old = selector;
    const bool got = attempt < maxBufferAttempts && AllocateBlock(segment, selector);
    FreeDosBlock(old);
    if (!got) {
      SoundOffLine("no DMA buffer inside one 64k page");
      return;
    }
    SplitDmaAddress(segment, 0, page, offset);
  }
  dmaBuffer = {selector, segment, page, offset};
}

void ArmCard() {
  const uint16_t c = dmaChannel;
  SetTimeConstant(139);
  DmaSetMode(c, static_cast<uint8_t>(0x48 + c));
  DmaMask(c);
  DmaClearFlipFlop(c);
  DmaSetPage(c, dmaBuffer.page);
  DmaSetAddress(c, dmaBuffer.offset);
  DmaSetCount(c, 0x7FFF);
  DmaUnmask(c);
}

void RearmTransfer() {
  const uint16_t c = dmaChannel;
  DmaMask(c);
  DmaSetAddress(c, dmaBuffer.offset);  // from the first byte again, not where it stopped
  DmaSetCount(c, 0x7FFF);
  DmaUnmask(c);
}

void ShutdownCard() {
  // No more DMA from the buffer, then a reset ends any block and turns the speaker off;
  // D3h says so once more for cards whose reset keeps the speaker state.
  DmaMask(dmaChannel);
  ResetDsp();
  WriteDsp(0xD3);
  FreeDosBlock(dmaBuffer.selector);
}
