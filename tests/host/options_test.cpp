// The port's command line: accepted forms, and one clear line for every refusal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "host/options.h"
#include "host/scene_list.h"
#include "host/scratch.h"

namespace {
bool Parse(std::vector<const char*> args, PortOptions& options, std::string& error) {
  args.insert(args.begin(), "tavo");
  return ParsePortOptions(static_cast<int>(args.size()), args.data(), options, error);
}
}  // namespace

TEST(PortOptions, AcceptedFormsSetTheirFields) {
  PortOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--headless", "--seed", "-3", "--fps=0", "--stop-at", "12", "-5", "x"}, o, error)) << error;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.seedGiven);
  EXPECT_EQ(o.seed, -3);
  EXPECT_EQ(o.fps, 0);
  EXPECT_EQ(o.stopAt, 12);
  ASSERT_EQ(o.showArguments.size(), 3u);
  EXPECT_EQ(o.showArguments[1], "-5");  // the show's first argument
  EXPECT_EQ(o.showArguments[2], "x");
}

TEST(PortOptions, DoubleDashEndsThePortOptions) {
  PortOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--", "--seed"}, o, error));
  EXPECT_EQ(o.showArguments.at(1), "--seed");
  EXPECT_FALSE(o.seedGiven);
}

TEST(PortOptions, RefusalsNameTheProblem) {
  const host_test::ScratchDirectory scratch("options");  // where a.mp4 is tried for writing
  const struct {
    std::vector<const char*> args;
    const char* mention;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "12x"}, "--seed needs a whole number"},
      {{"--seed", "99999999999"}, "--seed needs a whole number"},
      {{"--fps", "-1"}, "--fps needs"},
      {{"--fps", "1001"}, "--fps needs"},
      {{"--scale", "0"}, "--scale needs"},
      {{"--stop-at", ""}, "--stop-at needs"},
      {{"--screenshot", "12"}, "--screenshot needs TICK:FILE"},
      {{"--screenshot", "x:a.png"}, "--screenshot needs TICK:FILE"},
      {{"--screenshot", "5:"}, "--screenshot needs TICK:FILE"},
      {{"--screenshot", "5:/nonexistent-dir/a.png"}, "cannot write screenshot file"},
      {{"--headless=1"}, "--headless takes no value"},
      {{"--capture", "show.avi"}, "--capture needs a file name ending in .mp4, .mkv or .webm"},
      {{"--capture", "/nonexistent-dir/a.mp4"}, "cannot write capture file '/nonexistent-dir/a.mp4'"},
      {{"--capture", "a.mp4", "--fps", "0"}, "--capture needs frame slots"},
      {{"--capture-size", "1281x960"}, "--capture-size needs WIDTHxHEIGHT"},
      {{"--capture-size", "8x8"}, "--capture-size needs WIDTHxHEIGHT"},
      {{"--capture-size", "1280"}, "--capture-size needs WIDTHxHEIGHT"},
      {{"--aspect", "wide"}, "--aspect needs 4:3, square or stretch"},
      {{"--capture", "a.mp4", "--benchmark"}, "--capture and --benchmark cannot be combined"},
      {{"--seed", "1\n2"}, "not '1\\n2'"},  // one line, whatever the value holds
      {{"--screenshot", "5:pipe"}, "cannot write screenshot file 'pipe': is a FIFO"},
      {{"--capture", "pipe.mkv"}, "cannot write capture file 'pipe.mkv': is a FIFO"},
      {{"--screenshot", "5:/dev/full"}, "'/dev/full': is a device"},
      {{"--export-assets", "a.mp4/x"}, "cannot export into 'a.mp4/x'"},
      {{"--headless=\x1b[2J"}, "--headless takes no value, not '\\x1B[2J'"},
  };
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  ASSERT_EQ(mkfifo("pipe.mkv", 0600), 0);
  std::FILE* existing = std::fopen("a.mp4", "w");
  std::fclose(existing);
  for (const auto& c : cases) {
    PortOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << c.mention;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  PortOptions o;
  std::string error;
  EXPECT_FALSE(Parse({"--seed", std::string(10000, '7').c_str()}, o, error));
  EXPECT_LT(error.size(), 200u) << error;
}

// Each pair that cannot mean anything is refused in one line naming both; the usage says so.
TEST(PortOptions, ConflictingOptionsAreRefused) {
  const host_test::ScratchDirectory scratch("options");
  const struct {
    std::vector<const char*> args;
    const char* mention;  // null: accepted
  } cases[] = {
      {{"--export-assets", "e", "--capture", "x.mkv"}, "--export-assets writes files without playing the show: not with --capture"},
      {{"--export-assets", "e", "--screenshot", "5:x.png"}, "not with --screenshot"},
      {{"--export-assets", "e", "--headless"}, "not with --headless"},
      {{"--export-assets", "e", "--benchmark"}, "not with --benchmark"},
      {{"--export-assets", "e", "--stop-at", "5"}, "not with --stop-at"},
      {{"--export-assets", "e", "--fps", "50"}, "not with --fps"},
      {{"--export-assets", "e", "--scale", "2"}, "not with --scale"},
      {{"--export-assets", "e", "--aspect", "square"}, "not with --aspect"},
      {{"--headless", "--fullscreen"}, "--fullscreen is for the window: not with --headless"},
      {{"--headless", "--scale", "2"}, "--scale is for the window: not with --headless"},
      {{"--benchmark", "--integer-scaling"}, "--integer-scaling is for the window: not with --benchmark"},
      {{"--capture", "x.mkv", "--fullscreen"}, "--fullscreen is for the window: not with --capture"},
      {{"--headless", "--aspect", "square"}, "--aspect is for the window or a capture: not with --headless"},
      {{"--capture-size", "640x480"}, "--capture-size is for --capture"},
      {{"--fingerprint", "--scale", "2"}, "--scale is for the window: not with --fingerprint"},
      {{"--export-assets", "e", "--fingerprint"}, "not with --fingerprint"},
      {{"--capture", "x.mkv", "--fingerprint"}, "--capture and --fingerprint cannot be combined"},
      {{"--export-assets", "e", "--seed", "3", "0"}, nullptr},
      {{"--capture", "x.mkv", "--aspect", "square", "--capture-size", "640x480"}, nullptr},
      {{"--headless", "--screenshot", "5:x.png", "--stop-at", "9"}, nullptr},
      {{"--fullscreen", "--scale", "2", "--aspect", "stretch"}, nullptr},
      {{"--help", "--headless", "--fullscreen"}, nullptr},  // help answers whatever else is given
  };
  for (const auto& c : cases) {
    PortOptions o;
    std::string error;
    EXPECT_EQ(Parse(c.args, o, error), c.mention == nullptr) << c.args[0] << " " << c.args[1] << ": " << error;
    if (c.mention) {
      EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
  }
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("Not combined"), std::string::npos);
}

TEST(PortOptions, DashHAsksForHelpAndTheUsageSaysWhatTheProgramIs) {
  for (const char* ask : {"-h", "--help"}) {
    PortOptions o;
    std::string error;
    ASSERT_TRUE(Parse({ask}, o, error)) << error;
    EXPECT_TRUE(o.help) << ask;
    EXPECT_EQ(o.showArguments.size(), 1u) << ask;  // not the show's
  }
  PortOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"-5", "--", "-h"}, o, error));
  EXPECT_FALSE(o.help);  // after --, everything is the show's
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("tavo: ", 0), 0u);
  EXPECT_LT(usage.find('\n'), 110u);  // a one-line description first
  for (const char* said : {"1/50 s", "Exit status: 0", "2 a bad command line", "With no display", "-h"})
    EXPECT_NE(usage.find(said), std::string::npos) << said;
  for (size_t at = 0, end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 100u) << usage.substr(at, end - at);
}

TEST(SceneList, TheSixScenesWithTheirStartTicksAndTimes) {
  const std::string list = SceneListText();
  for (const char* line : {"  1  title            tick     0  0:00\n", "  2  stone circle     tick  1250  0:25\n",
                           "  6  greetings        tick  9125  3:02\n", "     (end of show)    tick 10788  3:35\n"})
    EXPECT_NE(list.find(line), std::string::npos) << line << list;
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 7);
}

TEST(PortOptions, TheUsageTextListsEveryOptionTheParserKnowsWithItsHelp) {
  const std::string usage = UsageText();
  size_t listed = 0;
  for (size_t at = usage.find("\n  --"); at != std::string::npos; at = usage.find("\n  --", at + 1)) {
    const size_t end = usage.find('\n', at + 1);
    const std::string line = usage.substr(at + 1, end - at - 1);
    const std::string name = line.substr(2, line.find_first_of(" =", 2) - 2);
    PortOptions o;
    std::string error;
    Parse({name.c_str()}, o, error);
    EXPECT_EQ(error.find("unknown option"), std::string::npos) << line;
    EXPECT_GE(line.size(), 24u) << "no help text: " << line;
    ++listed;
  }
  EXPECT_GT(listed, 0u);
  EXPECT_NE(usage.find("  --stop-at TICK       hold Esc"), std::string::npos) << usage;  // argument, then help
}
