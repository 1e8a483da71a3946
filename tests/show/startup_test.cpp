// The start-up and closing text, byte for byte, and the show's command line.
#include "sound/sound.h"
#include "test_support.h"

using test_support::CapturedText;
using test_support::RunShow;

namespace {
// This is the text for a CPU with MMX and without 3D support; the test below patches the status
// words when the flags differ.
const char* const banner =
    "\u2663 QUELBY NIMBU PRESENTS\n"
    "\u2663 64k introduction for KORVALT'00\n"
    "\u2663 The T-A-V-O\n"
    "\u2663 searching.. \u25A0 MMX technology....................... founded\n"
    "              \u25A0 cpu with 3D support.................. not detected\n"
    "              \u25A0 Sound Blaster compatible soundcard... founded\n";
}

TEST(StartupText, BannerProbesAndClosingLinesAsWritten) {
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "0"}), 0);
  // The probe lines depend on this machine's CPU: rebuild them from the flags.
  std::string expected = banner;
  // find returns the first "founded", which belongs to the MMX line, so the sound card's line
  // keeps its own.
  if (!cpuHasMmx) expected.replace(expected.find("founded"), 7, "not detected");
  if (cpuHas3D) expected.replace(expected.find("not detected\n    "), 12, "founded");
  // Stopping at tick 0 still shows one frame. At 50 ticks a second, 25.00 means the clock stood at
  // 2: 1 / (2 / 50).
  expected +=
      "\u2663 loading audio...................done.\n"
      "\u2663 launching..\n"
      "\u2663 The T-A-V-O ends now...\n"
      "\u2663 Average framerate : 25.00 frames per second\n"
      "\u2663 Thanx for watching...\n";
  EXPECT_EQ(CapturedText(), expected);
}

TEST(StartupText, ProbeStatusWordsStartInOneColumn) {
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "0"}), 0);
  const std::string& t = CapturedText();
  size_t lineStart = 0;
  int probes = 0;
  for (size_t end; (end = t.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
    const std::string line = t.substr(lineStart, end - lineStart);
    // Only the three probe lines carry the square here: without an argument no "DMA set to" line
    // is printed.
    if (line.find("\u25A0") == std::string::npos) continue;
    // Column 54 in code page 437 bytes: the two glyphs are one byte each there.
    size_t glyphs = 0;
    // Each glyph takes three bytes in UTF-8, hence the step of 3 and the two surplus bytes taken
    // off per glyph below.
    for (size_t p = 0; (p = line.find("\u25A0", p)) != std::string::npos; p += 3) ++glyphs;
    for (size_t p = 0; (p = line.find("\u2663", p)) != std::string::npos; p += 3) ++glyphs;
    // The status word starts two bytes after the last dot. In the MMX line that dot is byte 56, so
    // 58 less 4 for two glyphs gives 54; in the cpu line it is byte 54, so 56 less 2.
    EXPECT_EQ(line.find_last_of('.') + 2 - glyphs * 2, 54u) << line;
    ++probes;
  }
  EXPECT_EQ(probes, 3);
}

TEST(CommandLine, OnlyTheFirstCharacterOrTheOneAfterADashCounts) {
  // A digit above 3 is first accepted as the channel and then refused, so both messages appear and
  // the loading line does not.
  const struct {
    const char* argument;
    const char* line;  // expected line 7, or "" for none
  } cases[] = {
      {"-0", "              ! Sound disabled !\n"},
      {"0", "              ! Sound disabled !\n"},
      {"-5", "              \u25A0 DMA set to 5\n"
             "              ! DMA channel 5 cannot carry 8-bit sound (use 1 to 3): sound disabled !\n"},
      {"42", "              \u25A0 DMA set to 4\n"
             "              ! DMA channel 4 cannot carry 8-bit sound (use 1 to 3): sound disabled !\n"},
      {"-3", "              \u25A0 DMA set to 3\n\u2663 loading audio...................done.\n"},
      {"x3", "\u2663 loading audio...................done.\n"},
      {"-", "\u2663 loading audio...................done.\n"},
      {"--", "\u2663 loading audio...................done.\n"},
  };
  for (const auto& c : cases) {
    // "--" would be taken by the port: pass the show's argument after the separator.
    ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "0", "--", c.argument}), 0);
    const std::string& t = CapturedText();
    // 21 is the length of the searched text, so the slice starts on the line after the last probe
    // and an unexpected extra line also fails.
    const size_t probeEnd = t.find("soundcard... founded\n") + 21;
    const size_t launch = t.find("\u2663 launching..");
    EXPECT_EQ(t.substr(probeEnd, launch - probeEnd), c.line) << c.argument;
  }
}

TEST(CommandLine, NoArgumentKeepsChannelOne) {
  ASSERT_EQ(RunShow({"--seed", "1", "--stop-at", "0"}), 0);
  // Without an argument the text never names the channel, so the variable itself is checked.
  EXPECT_EQ(dmaChannel, 1);
}
