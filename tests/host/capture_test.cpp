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

#include "host/capture.h"
#include "host/scratch.h"
#include "test_support.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using host_test::ScratchDirectory;

// Runs a program with an argument vector; its standard output.
std::string Output(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  return text;
}

// ffprobe's view of one stream ("v" or "a") as key=value pairs.
std::map<std::string, std::string> Probe(const std::string& file, const char* stream) {
  const std::string text = Output({"ffprobe", "-v", "error", "-count_packets", "-select_streams", stream,
                                   "-show_entries", "stream", "-of", "default=nw=1", "file:" + file});
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (const size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

struct CaptureRun {
  int status = -1;
  std::string errors;  // standard error
};

// As `tavo --seed 1 ARGS` with the show's text captured.
CaptureRun Capture(std::vector<std::string> arguments) {
  test_support::FreshMachine();
  CaptureRun run;
  arguments.insert(arguments.begin(), {"--seed", "1"});
  PortOptions* options = test_support::ParseAsMain(arguments);
  if (!options) return run;
  testing::internal::CaptureStderr();
  run.status = RunCapture(*options);
  run.errors = testing::internal::GetCapturedStderr();
  return run;
}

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
  std::thread interrupt([] {  // a second into the show
    while (showClock.load() < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(getpid(), SIGINT);
  });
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
  EXPECT_LT(showClock.load(), 200);  // the show was ended at once
}
