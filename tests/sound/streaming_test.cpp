// The streaming step on the headless host: which half is in the DMA buffer after every tick,
// what the card plays, and the start-up lines of the sound path.
#include <vector>

#include "sound/song.h"
#include "pc/pc.h"
#include "sound/sound.h"
#include "test_support.h"

namespace {
uint8_t HalfByte(int pattern, int half, int i) { return static_cast<uint8_t>(pattern * 29 + half * 101 + i * 7); }

void FillPatterns() {
  for (int p = 0; p < 17; ++p)
    for (int i = 0; i < patternSamples; ++i) patternBuffers[p][i] = HalfByte(p, i / 32768, i % 32768);
}

// Which (pattern, half) the DMA buffer holds, or (-1, -1) when it is as allocated (zero).
std::pair<int, int> BufferHolds() {
  const uint32_t at = dmaBuffer.segment * 16u;
  for (int p = 0; p < 17; ++p)
    for (int h = 0; h < 2; ++h)
      if (pcMemory[at] == HalfByte(p, h, 0) && pcMemory[at + 1] == HalfByte(p, h, 1) &&
          pcMemory[at + 32767] == HalfByte(p, h, 32767))
        return {p, h};
  return {-1, -1};
}

void NextTick() { HeadlessAdvanceTo(pit.nextTick.load()); }

void StartShowSound() {
  test_support::FreshMachine();
  ASSERT_TRUE(ProbeCard());
  soundEnabled = true;
  AllocateDmaBuffer();
  ArmCard();
  SpeakerOn();
  FillPatterns();
  HookTimer(TickService);
}
}  // namespace

TEST(Streaming, HalvesFollowTheOrderListEvery192TicksFromTheSecondTick) {
  StartShowSound();
  for (int i = 0; i < 10; ++i) NextTick();  // hooked, music off: only the clocks move
  EXPECT_EQ(BufferHolds(), std::make_pair(-1, -1));
  EXPECT_EQ(PcSoundCardStatus().blockRemaining, 0u);
  showClock = 0;
  musicOn = 1;
  NextTick();
  EXPECT_EQ(BufferHolds(), std::make_pair(-1, -1));  // nothing on the first tick
  EXPECT_EQ(PcSoundCardStatus().blockRemaining, 0u);
  for (int32_t tick = 2; tick <= 11000; ++tick) {
    NextTick();
    ASSERT_EQ(showClock, tick);
    const int h = std::min(55, (tick - 2) / 192);  // half h goes out at 2 + 192h
    ASSERT_EQ(BufferHolds(), std::make_pair(int(orderList[h / 2]), h % 2)) << "tick " << tick;
  }
  EXPECT_EQ(orderPosition, 28);
  // Entries 6, 7 and 8 are pattern 6: its halves went out three times in a row.
  for (int entry = 6; entry <= 8; ++entry) EXPECT_EQ(orderList[entry], 6);
}

TEST(Streaming, TheCardPlaysEachHalfFromItsRefillThenWaitsSilentlyForTheNext) {
  StartShowSound();
  showClock = 0;
  musicOn = 1;
  std::vector<PcTime> refillTimes;
  for (int32_t tick = 1; tick <= 2 + 192 * 2; ++tick) {
    NextTick();
    if ((tick - 2) % 192 == 0) refillTimes.push_back(HeadlessNow());
  }
  for (int h = 0; h < 2; ++h) {
    const uint64_t first = SoundCardSlotsAt(refillTimes[h]);
    const uint64_t next = SoundCardSlotsAt(refillTimes[h + 1]);
    std::vector<uint8_t> out(next - first);
    SoundCardOutput(first, out.data(), static_cast<uint32_t>(out.size()));
    for (int i = 0; i < 32768; ++i) ASSERT_EQ(out[i], HalfByte(orderList[0], h, i)) << h << " " << i;
    // 192 ticks are 32819.7 slots: the card is silent for about 6 ms before each refill.
    EXPECT_GE(out.size() - 32768, 51u);
    EXPECT_LE(out.size() - 32768, 52u);
    for (size_t i = 32768; i < out.size(); ++i) ASSERT_EQ(out[i], 128) << i;
  }
}

// Also what reached the hardware in the first ticks of the show: arming sets the chosen
// channel's count to 7FFFh, and with sound off nothing touches the card or any channel, the
// streaming step included.
TEST(Streaming, StartUpLinesOfTheSoundPath) {
  struct Case {
    uint16_t base;
    const char* argument;
    const char* expected;  // must appear
    bool loads;            // "loading audio.." with 17 dots and "done.", then streaming
    int channel;
  };
  const Case cases[] = {
      {0x220, "", "soundcard... founded", true, 1},
      {0x260, "-2", "DMA set to 2", true, 2},
      {0x220, "-0", "! Sound disabled !", false, 1},
      {0, "", "soundcard... not detected", false, 1},
      {0x220, "-8", "! DMA channel 8 cannot carry 8-bit sound (use 1 to 3): sound disabled !", false, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--seed", "1", "--stop-at", "20"};
    if (*c.argument) args.push_back(c.argument);
    ASSERT_EQ(test_support::RunShow(args, c.base), 0);
    const std::string& text = test_support::CapturedText();
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_EQ(text.find("loading audio.." + std::string(17, '.') + "done.\n") != std::string::npos, c.loads)
        << text;
    EXPECT_EQ(DosBlocksHeld(), 0);  // shutdown freed the buffer
    EXPECT_GE(showClock, 20);
    for (int ch = 0; ch < 4; ++ch)
      EXPECT_EQ(dmaChannels[ch].baseCount, c.loads && ch == c.channel ? 0x7FFF : 0) << c.argument << " " << ch;
    EXPECT_EQ(PcSoundCardStatus().blockRemaining, 0u) << c.argument;
  }
}

TEST(SongExport, WavHoldsTheOrderListAsTheCardPlaysIt) {
  test_support::FreshMachine();
  FillPatterns();
  const std::string path = test_support::TestOutputDir() + "/song.wav";
  std::string error;
  ASSERT_TRUE(WriteSongWav(path, error)) << error;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> file(44 + 28 * 65536 + 1);
  file.resize(std::fread(file.data(), 1, file.size(), f));
  std::fclose(f);
  std::remove(path.c_str());
  ASSERT_EQ(file.size(), 44u + 28u * 65536u);
  auto u32 = [&](size_t at) { return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24; };
  auto u16 = [&](size_t at) { return file[at] | file[at + 1] << 8; };
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);      // PCM
  EXPECT_EQ(u16(22), 1);      // mono
  EXPECT_EQ(u32(24), 8547u);
  EXPECT_EQ(u16(34), 8);
  EXPECT_EQ(u32(40), 28u * 65536u);
  for (int k = 0; k < 28; ++k)
    for (int i : {0, 32767, 32768, 65535})
      ASSERT_EQ(file[44 + k * 65536 + i], patternBuffers[orderList[k]][i]) << k << " " << i;
  EXPECT_FALSE(WriteSongWav(test_support::TestOutputDir() + "/no/such/dir/song.wav", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}
