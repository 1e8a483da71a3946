// --start-at: its forms and refusals, and that what a run shows from there (screenshots, a
// captured segment's frames and samples) is what a whole run shows from there. Runs follow
// each other in this process: the show's reset puts everything back to power-on.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/capture/capture.h"
#include "host/scratch.h"
#include "host/session/options.h"
#include "host/session/show_link.h"
#include "test_support.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using host_test::ScratchDirectory;

bool Parse(std::vector<const char*> args, PortOptions& options, std::string& error) {
  args.insert(args.begin(), "tavo");
  return ParsePortOptions(static_cast<int>(args.size()), args.data(), options, error);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// ffmpeg decoding one stream of a capture: per-frame hashes of the video (times left out, as
// a segment's start at 0), or the raw unsigned 8-bit samples.
std::string Decoded(const std::string& file, bool video) {
  const std::string out = file + (video ? ".md5" : ".u8");
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-i", "file:" + file, "-map",
                                   video ? "0:v" : "0:a", "-f", video ? "framemd5" : "u8", "file:" + out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 1;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
      status != 0)
    return {};
  std::string text = ReadAll(out);
  if (!video) return text;
  std::string hashes;  // the last field of every frame line
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != '#') hashes += line.substr(line.rfind(',') + 1) + "\n";
    start = end + 1;
  }
  return hashes;
}

// As `tavo --seed 7 ARGS` in this process (headless, or a capture when asked), its text kept.
int Tavo(std::vector<std::string> arguments) {
  const bool capture = std::find(arguments.begin(), arguments.end(), "--capture") != arguments.end();
  arguments.insert(arguments.begin(), {"--seed", "7"});
  if (!capture) return test_support::RunShow(arguments);
  test_support::FreshMachine();
  PortOptions* options = test_support::ParseAsMain(arguments);
  if (!options) return -1;
  testing::internal::CaptureStderr();
  const int status = RunCapture(*options);
  testing::internal::GetCapturedStderr();
  return status;
}

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }
}  // namespace

TEST(StartAt, TakesATickMinutesAndSecondsOrASceneAndRefusesTheRest) {
  const host_test::ScratchDirectory scratch("start-at options");
  const struct {
    std::vector<const char*> args;
    int32_t startAt;      // -1: refused
    const char* mention;  // in the refusal
  } cases[] = {
      {{"--start-at", "0"}, 0, ""},
      {{"--start-at", "777"}, 777, ""},
      {{"--start-at", "1:05"}, 3250, ""},
      {{"--start-at", "0:59"}, 2950, ""},
      {{"--start-at", "scene 1"}, 0, ""},
      {{"--start-at", "scene 2"}, ShowSceneCue(2), ""},
      {{"--start-at", "scene 6"}, ShowSceneCue(6), ""},
      {{"--start-at", "scene 7"}, -1, "'scene N' (N from 1 to 6)"},
      {{"--start-at", "scene"}, -1, "--start-at needs"},
      {{"--start-at", "1:60"}, -1, "--start-at needs"},
      {{"--start-at", "1:5"}, -1, "--start-at needs"},
      {{"--start-at", "-3"}, -1, "--start-at needs"},
      {{"--start-at", "3:36"}, -1, "past the show's end"},
      {{"--start-at", "10788"}, -1, "past the show's end"},
      {{"--start-at", "500", "--stop-at", "500"}, -1, "--stop-at must come after --start-at"},
      {{"--start-at", "500", "--screenshot", "499:a.png"}, -1, "comes before --start-at"},
      {{"--start-at", "500", "--screenshot", "500:a.png", "--stop-at", "501"}, 500, ""},
  };
  for (const auto& c : cases) {
    PortOptions o;
    std::string error;
    const bool parsed = Parse(c.args, o, error);
    EXPECT_EQ(parsed, c.startAt >= 0) << c.args[1] << ": " << error;
    if (parsed) EXPECT_EQ(o.startAt, c.startAt) << c.args[1];
    else EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

TEST(StartAt, ScreenshotsFromThereAreThoseOfAWholeRun) {
  const ScratchDirectory dir("start-at screenshots");
  // Mid-scene, at a scene's first tick, and one tick after the start itself.
  ASSERT_EQ(Tavo({"--stop-at", "4800", "--screenshot", "1400:w1.png", "--screenshot", "4725:w2.png",
                  "--screenshot", "1301:w3.png"}), 0);
  ASSERT_EQ(Tavo({"--stop-at", "4800", "--start-at", "1300", "--screenshot", "1400:s1.png",
                  "--screenshot", "4725:s2.png", "--screenshot", "1301:s3.png"}), 0);
  for (const char* n : {"1", "2", "3"}) {
    const std::string whole = ReadAll(std::string("w") + n + ".png"), seek = ReadAll(std::string("s") + n + ".png");
    EXPECT_FALSE(whole.empty()) << n;
    EXPECT_TRUE(whole == seek) << "screenshot " << n;
  }
}

// In the capture suite: it needs the ffmpeg program.
TEST(Capture, FromStartAtTheSegmentHoldsTheFramesAndSamplesOfAWholeRunFromThere) {
  const ScratchDirectory dir("start-at capture");
  ASSERT_EQ(Tavo({"--capture-size", "160x120", "--stop-at", "1400", "--capture", "whole.mkv"}), 0);
  ASSERT_EQ(Tavo({"--capture-size", "160x120", "--start-at", "scene 2", "--stop-at", "1400", "--capture", "part.mkv"}), 0);
  const std::string wholeVideo = Decoded("whole.mkv", true), partVideo = Decoded("part.mkv", true);
  const std::string wholeSound = Decoded("whole.mkv", false), partSound = Decoded("part.mkv", false);
  // From tick 1250 to Esc at 1400: three seconds, the file's own from its first frame.
  EXPECT_GE(Lines(partVideo), 150u);
  EXPECT_LE(Lines(partVideo), 155u);
  ASSERT_LT(partVideo.size(), wholeVideo.size());
  EXPECT_TRUE(wholeVideo.compare(wholeVideo.size() - partVideo.size(), partVideo.size(), partVideo) == 0);
  EXPECT_NEAR(static_cast<double>(partSound.size()), static_cast<double>(Lines(partVideo)) * 8547 / 50, 1.0) << "its frames' samples";
  ASSERT_LT(partSound.size(), wholeSound.size());
  EXPECT_TRUE(wholeSound.compare(wholeSound.size() - partSound.size(), partSound.size(), partSound) == 0);
  EXPECT_NE(partSound.find_first_not_of('\x80'), std::string::npos);  // the music plays there
}

// The same from a loaded state: the capture holds the whole run's frames and samples after it.
TEST(Capture, FromALoadedStateTheFileHoldsTheFramesAndSamplesOfAWholeRunFromThere) {
  const ScratchDirectory dir("load-state capture");
  ASSERT_EQ(Tavo({"--capture-size", "160x120", "--stop-at", "1400", "--save-state", "1300:at1300", "--capture",
                  "whole.mkv"}), 0);
  ASSERT_EQ(Tavo({"--capture-size", "160x120", "--load-state", "at1300", "--stop-at", "1400", "--capture", "part.mkv"}), 0);
  const std::string wholeVideo = Decoded("whole.mkv", true), partVideo = Decoded("part.mkv", true);
  const std::string wholeSound = Decoded("whole.mkv", false), partSound = Decoded("part.mkv", false);
  EXPECT_GE(Lines(partVideo), 95u);  // from about tick 1300 to Esc at 1400
  EXPECT_LE(Lines(partVideo), 101u);
  ASSERT_LT(partVideo.size(), wholeVideo.size());
  EXPECT_TRUE(wholeVideo.compare(wholeVideo.size() - partVideo.size(), partVideo.size(), partVideo) == 0);
  EXPECT_NEAR(static_cast<double>(partSound.size()), static_cast<double>(Lines(partVideo)) * 8547 / 50, 1.0);
  ASSERT_LT(partSound.size(), wholeSound.size());
  EXPECT_TRUE(wholeSound.compare(wholeSound.size() - partSound.size(), partSound.size(), partSound) == 0);
}
