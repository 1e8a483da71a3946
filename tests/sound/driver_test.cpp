// The card driver against the virtual PC: probe order, DSP writes, the DMA buffer inside one
// page, the register sequences of arming, and shutdown.
#include <utility>
#include <vector>

#include "pc/pc.h"
#include "sound/sound.h"
#include "test_support.h"

namespace {
using Access = std::pair<uint16_t, int>;  // port, value written (-1 for a read)
std::vector<Access> trace;

void RecordWrite(uint16_t port, uint8_t value) { trace.push_back({port, value}); }
uint8_t RecordRead(uint16_t port) {
  trace.push_back({port, -1});
  return 0xFF;
}

int busyPolls = 0;  // status reads that answer "busy" before "ready"
uint8_t BusyStatus(uint16_t port) {
  trace.push_back({port, -1});
  return busyPolls-- > 0 ? 0x80 : 0x00;
}

// The channel's current address and count as a program reads them.
std::pair<uint16_t, uint16_t> AddressAndCount(uint16_t c) {
  PcPortOut(0x0C, 0);
  const uint16_t port = static_cast<uint16_t>(c * 2);
  const uint16_t address = static_cast<uint16_t>(PcPortIn(port) | PcPortIn(port) << 8);
  const uint16_t count = static_cast<uint16_t>(PcPortIn(port + 1) | PcPortIn(port + 1) << 8);
  return {address, count};
}

void Fresh() {
  test_support::FreshMachine();
  trace.clear();
}
}  // namespace

TEST(Driver, ProbeStopsAtTheFirstBaseThatAnswers) {
  struct Case {
    uint16_t placed;
    bool found;
    std::vector<uint16_t> resetPorts;  // bases+6 written, in order
  };
  const Case cases[] = {
      {0x220, true, {0x226}},
      {0x240, true, {0x226, 0x246}},
      {0x260, true, {0x226, 0x246, 0x266}},
      {0x280, true, {0x226, 0x246, 0x266, 0x286}},
      {0, false, {0x226, 0x246, 0x266, 0x286}},
  };
  for (const Case& c : cases) {
    Fresh();
    PcPlaceSoundCard(c.placed);
    // Watch every empty base; the card's own ports stay the card's.
    for (uint16_t base = 0x220; base <= 0x280; base = static_cast<uint16_t>(base + 0x20))
      if (base != c.placed) PcMapPorts(base, static_cast<uint16_t>(base + 0xF), RecordRead, RecordWrite);
    EXPECT_EQ(ProbeCard(), c.found);
    std::vector<uint16_t> resets;
    for (const Access& a : trace)
      if (a.second == 1) resets.push_back(a.first);  // the 1 of each reset pulse
    if (c.placed != 0) resets.push_back(static_cast<uint16_t>(c.placed + 6));
    EXPECT_EQ(resets, c.resetPorts) << std::hex << c.placed;
    if (c.found) {
      EXPECT_EQ(sbBase, c.placed);
    }
    // Each failed reset: two writes, 3 + 53 reads of +6, one read of +0Ah; nothing else.
    const size_t failed = c.resetPorts.size() - (c.found ? 1 : 0);
    EXPECT_EQ(trace.size(), failed * (2 + 3 + 53 + 1));
  }
}

TEST(Driver, WriteDspPollsWhileBusyAtMost65535TimesThenWritesAnyway) {
  const int busy[] = {0, 5, 65534, 70000};
  const size_t polls[] = {1, 6, 65535, 65535};
  for (int i = 0; i < 4; ++i) {
    Fresh();
    sbBase = 0x220;
    busyPolls = busy[i];
    PcMapPorts(0x22C, 0x22C, BusyStatus, RecordWrite);
    WriteDsp(0x5A);
    ASSERT_EQ(trace.size(), polls[i] + 1) << busy[i];
    EXPECT_EQ(trace.back(), Access(0x22C, 0x5A));
  }
}

TEST(Driver, DmaBufferLiesInsideOnePage) {
  struct Case {
    uint16_t arenaStart;
    uint16_t segment;  // 0: none found, sound off
    uint8_t page;
    uint16_t offset;
  };
  const Case cases[] = {
      {0x1234, 0x1234, 0x01, 0x2340},
      {0x07FF, 0x07FF, 0x00, 0x7FF0},  // last byte at FFEFh of the same page
      {0x1800, 0x2000, 0x02, 0x0000},  // offset 8000h rejected, the next block is behind it
      {0x1FFF, 0x27FF, 0x02, 0x7FF0},
      {0x9800, 0, 0, 0},               // no room behind the rejected block
  };
  for (const Case& c : cases) {
    Fresh();
    DosResetArena(c.arenaStart);
    soundEnabled = true;
    AllocateDmaBuffer();
    EXPECT_EQ(soundEnabled, c.segment != 0) << std::hex << c.arenaStart;
    EXPECT_EQ(DosBlocksHeld(), c.segment != 0 ? 1 : 0);
    if (c.segment == 0) {
      EXPECT_NE(test_support::CapturedText().find("sound disabled"), std::string::npos);
      continue;
    }
    EXPECT_EQ(dmaBuffer.segment, c.segment);
    EXPECT_EQ(dmaBuffer.page, c.page);
    EXPECT_EQ(dmaBuffer.offset, c.offset);
    EXPECT_TRUE(test_support::CapturedText().empty());
  }
}

TEST(Driver, ChannelsThatCannotCarry8BitSoundTurnSoundOffWithoutABuffer) {
  for (uint16_t channel = 4; channel <= 9; ++channel) {
    Fresh();
    soundEnabled = true;
    dmaChannel = channel;
    AllocateDmaBuffer();
    EXPECT_FALSE(soundEnabled);
    EXPECT_EQ(DosBlocksHeld(), 0);
    EXPECT_EQ(test_support::CapturedText(), std::string(14, ' ') + "! DMA channel " + std::to_string(channel) +
                                                " cannot carry 8-bit sound (use 1 to 3): sound disabled !\n");
  }
}

TEST(Driver, Channel3RegisterWritesOfArmingAndRearming) {
  Fresh();
  DosResetArena(0x2345);  // page 02h, offset 3450h
  dmaChannel = 3;
  AllocateDmaBuffer();
  ProbeCard();
  PcMapPorts(0x00, 0x0F, RecordRead, RecordWrite);
  PcMapPorts(0x80, 0x8F, RecordRead, RecordWrite);
  ArmCard();
  const std::vector<Access> armed = {{0x0B, 0x4B}, {0x0A, 0x07}, {0x0C, 0x01}, {0x82, 0x02}, {0x06, 0x50},
                                     {0x06, 0x34}, {0x07, 0xFF}, {0x07, 0x7F}, {0x0A, 0x03}};
  EXPECT_EQ(trace, armed);
  trace.clear();
  RearmTransfer();
  const std::vector<Access> rearmed = {{0x0A, 0x07}, {0x06, 0x50}, {0x06, 0x34},
                                       {0x07, 0xFF}, {0x07, 0x7F}, {0x0A, 0x03}};
  EXPECT_EQ(trace, rearmed);
}

TEST(Driver, AddressRegisterHoldsTheBufferOffsetAfterArmingAndEveryRearm) {
  Fresh();
  DosResetArena(0x2345);
  ASSERT_TRUE(ProbeCard());
  AllocateDmaBuffer();
  ArmCard();
  SpeakerOn();
  using Registers = std::pair<uint16_t, uint16_t>;
  EXPECT_EQ(AddressAndCount(dmaChannel), Registers(0x3450, 0x7FFF));
  EXPECT_EQ(dmaChannels[dmaChannel].page, 0x02);
  for (int pass = 0; pass < 3; ++pass) {
    StartOutput();
    HeadlessAdvanceTo(HeadlessNow() + pitInputHz);  // a second: 8547 bytes
    EXPECT_EQ(AddressAndCount(dmaChannel), Registers(0x3450 + 8547, 0x7FFF - 8547));
    HeadlessAdvanceTo(HeadlessNow() + pitInputHz * 3);  // past the end of the 32768 bytes
    EXPECT_EQ(AddressAndCount(dmaChannel), Registers(0x3450 + 0x8000, 0xFFFF));
    EXPECT_TRUE(dmaChannels[dmaChannel].terminalCount);
    RearmTransfer();
    EXPECT_EQ(AddressAndCount(dmaChannel), Registers(0x3450, 0x7FFF));
    EXPECT_FALSE(dmaChannels[dmaChannel].masked);
  }
}

TEST(Driver, ShutdownStopsTheTransferSilencesTheCardAndFreesTheBuffer) {
  Fresh();
  ASSERT_TRUE(ProbeCard());
  AllocateDmaBuffer();
  std::vector<uint8_t> loud(dmaBufferBytes, 200);
  CopyToDosMemory(dmaBuffer.segment, 0, loud.data(), dmaBufferBytes);
  ArmCard();
  SpeakerOn();
  StartOutput();
  HeadlessAdvanceTo(HeadlessNow() + pitInputHz);  // a second into the 3.8 s buffer
  ShutdownCard();
  const uint64_t stopped = SoundCardSlotsAt(HeadlessNow());
  HeadlessAdvanceTo(HeadlessNow() + pitInputHz * 4);
  std::vector<uint8_t> after(8547 * 4);
  SoundCardOutput(stopped, after.data(), static_cast<uint32_t>(after.size()));
  for (uint8_t v : after) ASSERT_EQ(v, 128);
  const SoundCardStatus status = PcSoundCardStatus();
  EXPECT_FALSE(status.speakerOn);
  EXPECT_EQ(status.blockRemaining, 0u);
  EXPECT_TRUE(dmaChannels[dmaChannel].masked);
  EXPECT_EQ(DosBlocksHeld(), 0);
}
