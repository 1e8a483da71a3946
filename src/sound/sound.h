// Sound: the card driver, the song tables' renderer and the streaming step of the tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Each record holds one part's state, every field commented once; the show's names are
// references into it. ResetSoundState puts all of them back to power-on.
struct DmaBuffer {
  uint16_t selector;  // protected-mode selector of the block (to free it)
  uint16_t segment;   // real-mode segment; the buffer starts at segment:0
  uint8_t page;       // physical address bits 16..23
  uint16_t offset;    // physical address bits 0..15; at most 7FFFh (one 64 KiB page)
};
struct SoundDriverState {
  uint16_t sbBase = 0;        // I/O base of the card once found: 220h, 240h, 260h or 280h
  bool soundEnabled = false;  // probe result; cleared by the command line digit 0
  uint16_t dmaChannel = 1;    // DMA channel, default 1; set by a command-line digit 1..9
  DmaBuffer dmaBuffer = {};   // the output block once allocated
};
extern SoundDriverState soundDriver;
inline constexpr auto& sbBase = soundDriver.sbBase;
inline constexpr auto& soundEnabled = soundDriver.soundEnabled;
inline constexpr auto& dmaChannel = soundDriver.dmaChannel;
inline constexpr auto& dmaBuffer = soundDriver.dmaBuffer;

constexpr uint32_t dmaBufferBytes = 32768;
constexpr int maxBufferAttempts = 8;  // blocks tried for one inside a 64 KiB page

bool ProbeCard();
bool ResetDsp();
void WriteDsp(uint8_t value);
void SetTimeConstant(uint8_t tc);
void SpeakerOn();
void StartOutput();
// DMA primitives; channels 0-3 on the first controller, 4-7 on the second, others ignored.
void DmaSetMode(uint16_t channel, uint8_t mode);
void DmaMask(uint16_t channel);
void DmaClearFlipFlop(uint16_t channel);
void DmaSetPage(uint16_t channel, uint8_t page);
void DmaSetAddress(uint16_t channel, uint16_t offset);
void DmaSetCount(uint16_t channel, uint16_t count);
void DmaUnmask(uint16_t channel);
// Obtains the buffer. Clears soundEnabled with one line of its own when dmaChannel cannot
// carry 8-bit output or no block inside one page is found.
void AllocateDmaBuffer();
void ArmCard();
void RearmTransfer();
void ShutdownCard();

// Prerenderer.
constexpr int samplesPerRow = 1024;
constexpr int patternSamples = 65536;
struct MusicBuffers {
  uint8_t patternBuffers[17][patternSamples];  // unsigned 8-bit PCM, 128 = silence; zero until rendered
  int8_t channelScratch[4][patternSamples];    // one channel of the pattern being rendered
};
extern MusicBuffers musicBuffers;
inline constexpr auto& patternBuffers = musicBuffers.patternBuffers;
inline constexpr auto& channelScratch = musicBuffers.channelScratch;
void ResetMusicBuffers();  // buffers and the renderer's position cache to zero
// A song in the tables' layout: patterns of 1536 bytes, 31 instruments of 4 bytes, the
// sample bank of 3260-byte slots (instrument n in slot n-1).
struct SongTables {
  const uint8_t* patterns;
  const uint8_t* instruments;
  const int8_t* samples;
  int sampleBytes;  // size of the bank; reads past it give 0
};
// Sample bytes per second of a note: RoundNearest(856 * 4096 / period), kept to 16 bits.
uint16_t NoteRate(uint16_t period);
// Renders pattern p of the song into out (65536 bytes), using channelScratch.
void RenderPattern(const SongTables& song, int p, uint8_t* out);
// Fills the 17 pattern buffers from the built-in song, one progress dot a pattern.
void RenderMusic();

// Streaming step, run by the show's tick on every tick before the clocks advance.
struct MusicStreamState {
  int32_t orderPosition = 0;       // order-list entry being played, 0..28
  int32_t halfIndex = 0;           // 0: the next refill sends the first half, 1: the second
  int32_t tickInHalf = 190;        // ticks since the last refill; refills on the tick finding 191
  std::atomic<uint8_t> musicOn{0}; // 0 until the show starts with sound; never cleared
};
extern MusicStreamState musicStream;
inline constexpr auto& orderPosition = musicStream.orderPosition;
inline constexpr auto& halfIndex = musicStream.halfIndex;
inline constexpr auto& tickInHalf = musicStream.tickInHalf;
inline constexpr auto& musicOn = musicStream.musicOn;
void StreamMusicTick();

// The rendered song (order-list order, 28 x 65536 bytes) as an unsigned 8-bit mono WAV file
// at the card's rate.
constexpr uint32_t songWavRate = 8547;
std::vector<uint8_t> SongWavBytes();

// Every record above back to the state of a freshly loaded program.
void ResetSoundState();
// A save state's part of this layer (its _state.cpp): false from a restore when the state is
// not whole or a value is out of range.
struct StateWriter;
struct StateReader;
void SaveSoundState(StateWriter& w);
bool RestoreSoundState(StateReader& r);
