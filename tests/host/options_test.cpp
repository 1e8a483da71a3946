// The port's command line: accepted forms, and one clear line for every refusal.
#include <gtest/gtest.h>

#include "host/options.h"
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
      {{"--frobnicate"}, "unknown option --frobnicate"},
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
  };
  for (const auto& c : cases) {
    PortOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << c.mention;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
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
