// The sound card and the DMA controller at the port level, and the card's output stream.
#include <vector>

#include "pc/pc.h"
#include "test_support.h"

namespace {
void Out(uint16_t port, uint8_t value) { PcPortOut(port, value); }

// Channel c reads `count` bytes from physical `address` (within one page).
void ProgramChannel(int c, uint32_t address, uint32_t count) {
  const uint16_t addressPort = static_cast<uint16_t>(c * 2), countPort = static_cast<uint16_t>(c * 2 + 1);
  const uint16_t pagePorts[4] = {0x87, 0x83, 0x81, 0x82};
  Out(0x0A, static_cast<uint8_t>(4 + c));
  Out(0x0B, static_cast<uint8_t>(0x48 + c));
  Out(0x0C, 0);
  Out(pagePorts[c], static_cast<uint8_t>(address >> 16));
  Out(addressPort, static_cast<uint8_t>(address & 0xFF));
  Out(addressPort, static_cast<uint8_t>((address >> 8) & 0xFF));
  Out(countPort, static_cast<uint8_t>((count - 1) & 0xFF));
  Out(countPort, static_cast<uint8_t>((count - 1) >> 8));
  Out(0x0A, static_cast<uint8_t>(c));
}

void ResetCard(uint16_t base) {
  Out(static_cast<uint16_t>(base + 6), 1);
  Out(static_cast<uint16_t>(base + 6), 0);
}

void Dsp(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) Out(0x22C, b);
}

std::vector<uint8_t> Output(uint64_t first, uint32_t count) {
  std::vector<uint8_t> out(count);
  SoundCardOutput(first, out.data(), count);
  return out;
}

// Advances virtual time by a whole number of output slots and gives the slot reached.
uint64_t PlayFor(uint64_t slots) {
  const uint64_t target = SoundCardSlotsAt(HeadlessNow()) + slots;
  HeadlessAdvanceTo(SoundCardSlotTime(target));
  return target;
}
}  // namespace

TEST(Dma8237, ReadsUpwardCountPlusOneBytesThenStopsUntilReprogrammed) {
  test_support::FreshMachine();
  for (int i = 0; i < 8; ++i) pcMemory[0x2FFFC + i] = static_cast<uint8_t>(0x10 + i);
  ProgramChannel(2, 0x2FFFC, 6);
  std::vector<uint8_t> got;
  uint8_t v = 0;
  while (got.size() < 10 && DmaFetch(2, v)) got.push_back(v);
  // The address wraps inside page 2: bytes 2FFFC..2FFFF, then 20000, 20001.
  pcMemory[0x20000] = 0xA0, pcMemory[0x20001] = 0xA1;
  EXPECT_EQ(got, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x00, 0x00}));
  EXPECT_TRUE(dmaChannels[2].terminalCount);
  EXPECT_TRUE(dmaChannels[2].masked);
  EXPECT_EQ(dmaChannels[2].currentAddress, 0x0002);
  EXPECT_FALSE(DmaFetch(2, v));
  Out(0x0A, 2);  // unmasking alone does not restart it
  EXPECT_FALSE(DmaFetch(2, v));
  ProgramChannel(2, 0x20000, 2);
  ASSERT_TRUE(DmaFetch(2, v));
  EXPECT_EQ(v, 0xA0);
  // Registers read back low byte first through the flip-flop.
  Out(0x0C, 0);
  EXPECT_EQ(PcPortIn(0x04), 0x01);
  EXPECT_EQ(PcPortIn(0x04), 0x00);
  EXPECT_EQ(PcPortIn(0x05), 0x00);
  EXPECT_EQ(PcPortIn(0x05), 0x00);
  // A channel set up for a write transfer (device to memory) offers nothing to the card.
  ProgramChannel(1, 0x20000, 2);
  Out(0x0B, 0x45);
  EXPECT_FALSE(DmaChannelReady(1));
}

TEST(SoundCard, AnswersResetOnlyAtItsBaseAndNothingBeforeTheFirstReset) {
  const uint16_t bases[] = {0x220, 0x240, 0x260, 0x280};
  for (uint16_t placed : bases) {
    test_support::FreshMachine();
    PcPlaceSoundCard(placed);
    EXPECT_EQ(PcPortIn(static_cast<uint16_t>(placed + 0xA)), 0xFF);
    for (uint16_t base : bases) {
      ResetCard(base);
      EXPECT_EQ(PcPortIn(static_cast<uint16_t>(base + 0xA)), base == placed ? 0xAA : 0xFF) << std::hex << placed;
    }
    EXPECT_EQ(PcPortIn(static_cast<uint16_t>(placed + 0xC)) & 0x80, 0);
  }
  PcPlaceSoundCard(0);
  PcReset();
  for (uint16_t base : bases) {
    ResetCard(base);
    EXPECT_EQ(PcPortIn(static_cast<uint16_t>(base + 0xA)), 0xFF);
  }
}

TEST(SoundCard, PlaysTheDmaBytesFromTheStartSlotThenFallsSilent) {
  test_support::FreshMachine();
  for (int i = 0; i < 300; ++i) pcMemory[0x30000 + i] = static_cast<uint8_t>(i * 7 + 3);
  ResetCard(0x220);
  Dsp({0x40, 139, 0xD1});
  EXPECT_EQ(PcSoundCardStatus().rate, 8547u);
  ProgramChannel(1, 0x30000, 200);
  PlayFor(10);  // arming alone plays nothing
  const uint64_t start = SoundCardSlotsAt(HeadlessNow());
  Dsp({0x14, 0xFF, 0xFF});  // the DSP wants 65536 bytes, the channel gives 200
  PlayFor(260);
  const std::vector<uint8_t> out = Output(start - 10, 270);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], 128) << i;
  for (int i = 0; i < 200; ++i) ASSERT_EQ(out[10 + i], static_cast<uint8_t>(i * 7 + 3)) << i;
  for (int i = 210; i < 270; ++i) EXPECT_EQ(out[i], 128) << i;
  // The starved block goes on as soon as the channel is programmed again.
  ProgramChannel(1, 0x30000 + 200, 50);
  const uint64_t resumed = SoundCardSlotsAt(HeadlessNow());
  EXPECT_EQ(PcSoundCardStatus().blockRemaining, 65536u - 200u);
  PlayFor(60);
  EXPECT_EQ(PcSoundCardStatus().blockRemaining, 65536u - 250u);
  const std::vector<uint8_t> more = Output(resumed, 51);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(more[i], static_cast<uint8_t>((200 + i) * 7 + 3)) << i;
  EXPECT_EQ(more[50], 128);
}

TEST(SoundCard, SpeakerOffResetAndOddCommandsSilenceWithoutWedging) {
  test_support::FreshMachine();
  for (int i = 0; i < 100; ++i) pcMemory[0x30000 + i] = 0x55;
  ResetCard(0x220);
  ProgramChannel(3, 0x30000, 100);
  Dsp({0x99, 0x00, 0xE1, 0x14, 99, 0});  // unknown bytes are skipped; speaker still off
  uint64_t from = SoundCardSlotsAt(HeadlessNow());
  PlayFor(120);
  for (uint8_t v : Output(from, 120)) ASSERT_EQ(v, 128);
  EXPECT_EQ(PcSoundCardStatus().blockRemaining, 0u);  // the bytes went by, unheard
  // A command cut short waits for its arguments; a reset drops it.
  Dsp({0x14, 0x10});
  EXPECT_TRUE(PcSoundCardStatus().commandPending);
  ResetCard(0x220);
  EXPECT_FALSE(PcSoundCardStatus().commandPending);
  ProgramChannel(3, 0x30000, 100);
  Dsp({0xD1, 0x14, 99, 0});
  from = SoundCardSlotsAt(HeadlessNow());
  PlayFor(50);
  ResetCard(0x220);  // mid-block: output stops at once
  const uint64_t stopped = SoundCardSlotsAt(HeadlessNow());
  PlayFor(80);
  const std::vector<uint8_t> out = Output(from, 130);
  for (uint64_t i = 0; i < 130; ++i) ASSERT_EQ(out[i], from + i < stopped ? 0x55 : 128) << i;
  EXPECT_FALSE(PcSoundCardStatus().speakerOn);
}

TEST(SoundCard, StreamSlotsArePureFunctionsOfMachineTime) {
  test_support::FreshMachine();
  // One rate since time 0: the slots finished at t are floor(t * 8547 / 1193182).
  const PcTime times[] = {0, 139, 140, 1193182, 1193182ull * 60 * 60 + 17};
  const uint64_t slots[] = {0, 0, 1, 8547, 8547ull * 3600 + 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SoundCardSlotsAt(times[i]), slots[i]) << times[i];
  for (uint64_t k : {1ull, 2ull, 8546ull, 8547ull, 123456789ull}) {
    const PcTime t = SoundCardSlotTime(k);
    EXPECT_EQ(SoundCardSlotsAt(t), k);
    EXPECT_EQ(SoundCardSlotsAt(t - 1), k - 1);
  }
  // A capture at 50 frames a second takes 170 or 171 slots a frame and 8547 a second.
  uint64_t total = 0;
  for (int n = 0; n < 50; ++n) {
    const uint64_t take = (n + 1) * 8547ull / 50 - n * 8547ull / 50;
    EXPECT_TRUE(take == 170 || take == 171);
    total += take;
  }
  EXPECT_EQ(total, SoundCardSlotsAt(pitInputHz));
  // Another time constant restarts the slot clock at the moment of the change.
  HeadlessAdvanceTo(1000000);
  const uint64_t before = SoundCardSlotsAt(1000000);
  ResetCard(0x220);
  Dsp({0x40, 156});  // 1,000,000 / 100 = 10000 Hz
  EXPECT_EQ(PcSoundCardStatus().rate, 10000u);
  EXPECT_EQ(SoundCardSlotsAt(1000000), before);
  EXPECT_EQ(SoundCardSlotsAt(1000000 + pitInputHz), before + 10000);
}

TEST(SoundCard, AHostThatNeverReadsKeepsOnlyTheLastRing) {
  test_support::FreshMachine();
  pcMemory[0x30000] = 0x77;
  ResetCard(0x220);
  ProgramChannel(1, 0x30000, 1);
  Dsp({0xD1, 0x14, 0, 0});
  const uint64_t played = SoundCardSlotsAt(HeadlessNow());
  PlayFor(10);
  EXPECT_EQ(Output(played, 1)[0], 0x77);
  PlayFor(soundStreamSlots);
  EXPECT_EQ(Output(played, 1)[0], 128);  // fell out of the ring
  uint8_t probe = 0;
  const uint64_t finished = SoundCardOutput(0, &probe, 1);
  EXPECT_EQ(finished, SoundCardSlotsAt(HeadlessNow()));
}

TEST(SoundCard, EachSlotPlaysTheMemoryAsItWasWhenTheSlotCameDue) {
  test_support::FreshMachine();
  const std::vector<uint8_t> before(100, 0x11), after(100, 0x22);
  PcWriteMemory(0x30000, before.data(), 100);
  ResetCard(0x220);
  ProgramChannel(1, 0x30000, 100);
  Dsp({0xD1, 0x14, 99, 0});
  const uint64_t start = SoundCardSlotsAt(HeadlessNow());
  HeadlessAdvanceTo(SoundCardSlotTime(start + 50));
  PcWriteMemory(0x30000, after.data(), 100);  // the first 50 bytes are played already
  PlayFor(120);
  const std::vector<uint8_t> out = Output(start, 110);
  for (int i = 0; i < 110; ++i) ASSERT_EQ(out[i], i < 50 ? 0x11 : i < 100 ? 0x22 : 128) << i;
}
