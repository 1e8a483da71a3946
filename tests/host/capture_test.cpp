// Captures of a short part of the show through the real ffmpeg, checked with ffprobe: the
// streams, frame count and durations, the sound sample for sample; and the failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "host/capture/capture.h"
#include "host/capture_support.h"
#include "host/scratch.h"
#include "host/session/show_link.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using host_test::ScratchDirectory;
using namespace capture_test;
}  // namespace

TEST(Capture, Mp4HoldsEveryFrameSlotAndTheSoundOfEach) {
  ScratchDirectory dir("tavo capture mp4");
  const std::string name = "-it's a \"short\" part.mp4";  // a dash, quotes and spaces: just a name
  const CaptureRun run = Capture({"--stop-at", "100", "--capture", name});
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_TRUE(fs::exists(name)) << run.errors;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);  // no leftovers
  auto video = Probe(name, "v"), audio = Probe(name, "a");
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], "1280");
  EXPECT_EQ(video["height"], "960");
  EXPECT_EQ(video["pix_fmt"], "yuv420p");
  EXPECT_EQ(video["color_space"], "bt709");
  EXPECT_EQ(video["color_range"], "tv");
  EXPECT_EQ(video["r_frame_rate"], "50/1");
  EXPECT_EQ(audio["codec_name"], "aac");
  EXPECT_EQ(audio["sample_rate"], "48000");
  // Esc from tick 100 ends the show a frame or so later; one frame a tick before that.
  const int frames = std::stoi(video["nb_read_packets"]);
  EXPECT_GE(frames, 100);
  EXPECT_LE(frames, 110);
  EXPECT_NEAR(std::stod(video["duration"]), frames / 50.0, 0.02);
  EXPECT_NEAR(std::stod(audio["duration"]), frames / 50.0, 0.02);
}

TEST(Capture, MkvKeepsTheCardsSamplesExactly) {
  ScratchDirectory dir("tavo capture mkv");
  const CaptureRun run = Capture({"--stop-at", "150", "--capture-size", "320x240", "--capture", "part.mkv"});
  ASSERT_EQ(run.status, 0) << run.errors;
  auto video = Probe("part.mkv", "v"), audio = Probe("part.mkv", "a");
  EXPECT_EQ(video["codec_name"], "ffv1");
  EXPECT_EQ(video["width"], "320");
  EXPECT_EQ(audio["codec_name"], "flac");
  EXPECT_EQ(audio["sample_rate"], "8547");
  const uint64_t frames = std::stoull(video["nb_read_packets"]);
  const std::string decoded = Output({"ffmpeg", "-v", "error", "-i", "file:part.mkv", "-map", "0:a", "-f", "u8", "-"});
  ASSERT_EQ(decoded.size(), frames * 8547 / 50);  // floor(n R / F) after n frames
  // The card still holds what it played: the file has it from the first sample on.
  std::string played(decoded.size(), '\0');
  SoundCardOutput(0, reinterpret_cast<uint8_t*>(played.data()), static_cast<uint32_t>(played.size()));
  EXPECT_TRUE(decoded == played);
  EXPECT_NE(decoded.find_first_not_of('\x80'), std::string::npos);  // the music had started
}

TEST(Capture, CtrlCEndsTheShowAndKeepsAPlayableFileOfWhatWasRendered) {
  ScratchDirectory dir("tavo capture interrupted");
  // A second after the show began: frames have been encoded.
  std::thread interrupt = SignalDuringCapture(1, std::chrono::seconds(1), SIGINT);
  const CaptureRun run = Capture({"--capture-size", "64x48", "--capture", "cut.mp4"});
  interrupt.join();
  EXPECT_EQ(run.status, 130);
  EXPECT_NE(run.errors.find("capture stopped by Ctrl-C; 'cut.mp4' holds the first"), std::string::npos) << run.errors;
  EXPECT_NE(test_support::CapturedText().find("Thanx for watching"), std::string::npos);  // its own ending
  auto video = Probe("cut.mp4", "v");
  const int frames = std::stoi(video["nb_read_packets"]);
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 10000);  // not the whole show
  EXPECT_NEAR(std::stod(video["duration"]), frames / 50.0, 0.02);
}

TEST(Capture, FailuresSayWhatIsWrongAndLeaveNoFile) {
  ScratchDirectory dir("tavo capture failures");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  fs::create_directory("empty");
  setenv("PATH", (dir.path / "empty").c_str(), 1);
  CaptureRun run = Capture({"--capture", "a.mp4"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("ffmpeg program, which is not on the PATH"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("apt-get install ffmpeg"), std::string::npos) << run.errors;

  // An ffmpeg that reads a little, complains and exits: its last lines, no file, no hang.
  fs::create_directory("fake");
  std::ofstream("fake/ffmpeg") << "#!/bin/sh\nhead -c 100000 >/dev/null\n"
                                  "printf 'first line\\nNo space left on device\\n' >&2\nexit 1\n";
  fs::permissions("fake/ffmpeg", fs::perms::owner_all);
  setenv("PATH", ((dir.path / "fake").string() + ":" + path).c_str(), 1);
  run = Capture({"--capture", "b.mp4"});
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("tavo: ffmpeg "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(": first line | No space left on device; no capture written"), std::string::npos)
      << run.errors;
  EXPECT_FALSE(fs::exists("b.mp4"));
  EXPECT_FALSE(fs::exists(".b.mp4.partial"));
  EXPECT_LT(showClock.load(), showLengthTicks / 2);  // the show was ended as soon as the failure was known
}
