// Machine services over the virtual PC: presentation windows, DMA addresses, the DAC, the
// keyboard poll, the timer and DOS memory.
#include <gtest/gtest.h>

#include <vector>

#include "pc/pc.h"
#include "platform/machine.h"
#include "test_support.h"

// A 64 KB window holds 65536 bytes, so three full ones cover 196608 of the 256000 screen bytes and
// bank 3 takes the remaining 59392.
TEST(ShowFrame, CopiesThreeFullWindowsAndAShortLastOne) {
  test_support::FreshMachine();
  SetGraphicsMode();
  // i * 7 alone repeats every 256 bytes and would look the same in each window; the i / 640 term
  // makes a window copied to the wrong bank show up as mismatches.
  for (int i = 0; i < screenBytes; ++i) frameBuffer[i] = static_cast<uint8_t>(i * 7 + i / 640);
  videoMemory[256000] = 0xEE;  // past the screen: must stay
  ShowFrame();
  int mismatches = 0;
  for (int i = 0; i < screenBytes; ++i) mismatches += videoMemory[i] != frameBuffer[i];
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(videoMemory[256000], 0xEE);
  EXPECT_EQ(videoBank, 3);
}

TEST(ShowImage, PresentsAnyImageAndLeavesFrameBufferAlone) {
  test_support::FreshMachine();
  SetGraphicsMode();
  FillBytes(workBufferB, screenBytes, 9);
  // The two buffers hold different values, so a 9 on screen can only come from the image passed
  // in.
  FillBytes(frameBuffer, screenBytes, 1);
  ShowImage(workBufferB);
  EXPECT_EQ(videoMemory[0], 9);
  EXPECT_EQ(videoMemory[255999], 9);
  EXPECT_EQ(frameBuffer[0], 1);
}

TEST(SplitDmaAddress, GivesPageAndOffsetOfThePhysicalAddress) {
  const struct {
    uint16_t segment, offset;
    uint8_t page;
    uint16_t pageOffset;
  } cases[] = {{0x1FFF, 0, 0x01, 0xFFF0}, {0x9000, 0, 0x09, 0x0000}, {0x1234, 0x10, 0x01, 0x2350},
               {0xFFFF, 0xFFFF, 0x10, 0xFFEF}};
  for (const auto& c : cases) {
    uint8_t page = 0;
    uint16_t offset = 0;
    SplitDmaAddress(c.segment, c.offset, page, offset);
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(offset, c.pageOffset);
  }
}

TEST(Dac, ReadsBackWhatWasWrittenAndKeepsSixBits) {
  test_support::FreshMachine();
  SetDacEntry(17, 63, 0, 31);
  // Six bits remain of each component: 0x7F becomes 0x3F and 0xC1 becomes 0x01.
  SetDacEntry(18, 0x7F, 0xC1, 2);
  uint8_t r, g, b;
  GetDacEntry(17, r, g, b);
  EXPECT_EQ(r, 63);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 31);
  GetDacEntry(18, r, g, b);
  EXPECT_EQ(r, 0x3F);
  EXPECT_EQ(g, 0x01);
  EXPECT_EQ(b, 2);
}

TEST(Palette, SetPaletteEntryChangesOnlyTheRamCopy) {
  test_support::FreshMachine();
  SetPaletteEntry(3, 10, 20, 30);
  EXPECT_EQ(palette[3][1], 20);
  EXPECT_EQ(dacTable[3][1], 0);
}

TEST(PollKeyboard, ReflectsTheLastScanCode) {
  test_support::FreshMachine();
  PcKeyEvent(0x01, true);
  EXPECT_TRUE(PollKeyboard());
  // 0x81 is Esc's code 0x01 with the release bit set, so a press and release between two polls
  // goes unseen.
  PcKeyEvent(0x81, false);  // released before the next poll
  EXPECT_FALSE(PollKeyboard());
  PcKeyEvent(0x01, true);
  PcKeyEvent(0x1E, true);  // another key after Esc
  EXPECT_FALSE(PollKeyboard());
  EXPECT_EQ(keyboardTypeAhead.load(), 0);  // the poll empties the type-ahead buffer
}

TEST(Interrupts, ATickDueWhileMaskedArrivesAtUnmask) {
  test_support::FreshMachine();
  HookTimer(TickService);
  DisableInterrupts();
  HeadlessAdvanceTo(HeadlessNow() + 23863 * 3);
  EXPECT_EQ(showClock, 0);
  // The held tick is delivered by the unmasking itself, with no further advance of the clock.
  EnableInterrupts();
  EXPECT_EQ(showClock, 1);  // one pending request, as the interrupt controller keeps
}

TEST(WaitRetrace, ReturnsAtTheStartOfARetraceAbout70TimesASecond) {
  test_support::FreshMachine();
  const PcTime start = HeadlessNow();
  int retraces = 0;
  while (HeadlessNow() < start + pitInputHz) {
    WaitRetrace();
    EXPECT_TRUE(PcRetraceActive(HeadlessNow()));
    // Inactive one unit earlier proves the wait ended on the leading edge, not somewhere inside a
    // retrace.
    EXPECT_FALSE(PcRetraceActive(HeadlessNow() - 1));
    ++retraces;
  }
  EXPECT_GE(retraces, 70);
  // The last wait may begin within the second and end after it, hence the one extra.
  EXPECT_LE(retraces, 71);
}

TEST(DosMemory, ABlockAllocatedWhileAnotherIsHeldLandsBehindIt) {
  test_support::FreshMachine();
  DosResetArena(0x2000);
  uint16_t seg1 = 0, sel1 = 0, seg2 = 0, sel2 = 0, seg3 = 0, sel3 = 0;
  AllocDosBlock(32768, seg1, sel1);
  AllocDosBlock(32768, seg2, sel2);
  EXPECT_EQ(seg1, 0x2000);
  // 32768 bytes are 0x800 paragraphs of 16 bytes, so the second block starts at 0x2000 + 0x800.
  EXPECT_EQ(seg2, 0x2800);
  FreeDosBlock(sel1);
  AllocDosBlock(100, seg3, sel3);  // first fit reuses the freed gap
  EXPECT_EQ(seg3, 0x2000);
  EXPECT_EQ(DosBlocksHeld(), 2);
  CopyToDosMemory(seg2, 4, "abc", 3);
  // Segment 0x2800 times 16, plus offset 4, is linear address 0x28004.
  EXPECT_EQ(pcMemory[0x28004], 'a');
}
