// Captures that go wrong: faulty encoders, a full disk, signals, planted links; every one ends
// with the right status, one line, no file under the target's name and no process left over.
// And captures that must come out whole: every --fps in every format, stretches joined without
// a seam, the progress line within the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "host/capture/capture.h"
#include "host/capture/capture_file.h"
#include "host/capture/capture_progress.h"
#include "host/capture/ffmpeg_pipe.h"
#include "host/capture_support.h"
#include "host/scratch.h"
#include "host/session/show_link.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using host_test::ScratchDirectory;
using namespace capture_test;

// The real ffmpeg behind a wrapper that, once armed, holds its exit until released: a capture
// told to stop by one Ctrl-C cannot finish its file before the second one has been counted,
// however slowly the machine runs.
struct HeldEncoder {
  fs::path dir = host_test::UniqueScratchPath("held encoder");
  std::string kept = std::getenv("PATH") ? std::getenv("PATH") : "";
  HeldEncoder() {
    fs::create_directories(dir);
    std::ofstream(dir / "ffmpeg") << "#!/bin/sh\nPATH='" << kept << "' ffmpeg \"$@\"; s=$?\n"
                                  << "if [ -e '" << (dir / "armed").string() << "' ]; then\n"
                                  << "  while [ ! -e '" << (dir / "released").string() << "' ]; do sleep 0.01; done\n"
                                  << "fi\nexit $s\n";
    fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
    setenv("PATH", (dir.string() + ":" + kept).c_str(), 1);
  }
  ~HeldEncoder() {
    setenv("PATH", kept.c_str(), 1);
    fs::remove_all(dir);
  }
  // From show tick `tick` on: arms, sends Ctrl-C, and once the capture has counted it sends
  // the second; releases the encoders when the capture has given up (or ended).
  std::thread CtrlCTwice(int32_t tick) {
    return std::thread([this, tick] {
      const auto wait = [](const auto& done) {
        while (CaptureSignalsInstalled() && !done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      };
      while (!CaptureSignalsInstalled() || showClock.load() < tick) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::ofstream(dir / "armed").put('\n');
      kill(getpid(), SIGINT);
      wait([] { return CaptureInterrupts() >= 1; });
      if (CaptureSignalsInstalled()) kill(getpid(), SIGINT);
      wait([] { return CaptureAbandoned(); });
      std::ofstream(dir / "released").put('\n');
    });
  }
};

}  // namespace

TEST(CaptureFaults, AFaultyEncoderIsReportedAndLeavesNothing) {
  AdoptOrphans();
  StallLimit limit(1500);
  struct Case {
    const char* what;
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {"sleeps without reading", "exec sleep 1000", "made no progress for 2 s"},
      {"reads but never exits", "cat >/dev/null; exec sleep 1000", "made no progress for 2 s"},
      {"exits at once", "exit 0", "ffmpeg "},
      {"reads all, exits 1", "cat >/dev/null; exit 1", "exit status 1"},
      {"says at the end the disk is full, exits 0",
       "cat >/dev/null; echo 'Error writing trailer: No space left on device' >&2; exit 0",
       "Error writing trailer: No space left on device"},
      {"ends well but writes nothing", "cat >/dev/null; exit 0", "reads back as"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir("tavo capture fake encoder");
    FakeEncoder fake(dir.path / "fake", c.script);
    const auto began = std::chrono::steady_clock::now();
    const CaptureRun run = Capture({"--stop-at", "60", "--capture-size", "64x48", "--capture", "f.mp4"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.what << ": " << run.errors;
    EXPECT_NE(run.errors.find("no capture written"), std::string::npos) << c.what << ": " << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << c.what << ": " << run.errors;
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"fake"}) << c.what;
    EXPECT_LT(seconds, 20) << c.what;
    EXPECT_EQ(LeftoverProcesses(), 0) << c.what;
  }
}

// However little room there is, the capture is whole or reported as failed, never both.
TEST(CaptureFaults, AFullDiskFailsTheCaptureAtWhateverPointItFills) {
  AdoptOrphans();
  struct Case {
    const char* name;
    const char* size;
  };
  const Case cases[] = {{"p.mp4", "40k"}, {"p.mp4", "400k"}, {"p.mp4", "900k"}, {"p.mkv", "2000k"},
                        {"p.mkv", "9000k"}, {"p.webm", "300k"}, {"p.mp4", "64m"}};
  int failed = 0, whole = 0;
  for (const Case& c : cases) {
    ScratchDirectory dir("tavo capture full disk");
    fs::create_directory("small");
    const std::string options = std::string("size=") + c.size;
    if (mount("tmpfs", "small", "tmpfs", 0, options.c_str()) != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    const CaptureRun run = Capture({"--stop-at", "400", "--capture-size", "320x240", "--capture",
                                    std::string("small/") + c.name});
    if (run.status == 0) {
      ++whole;
      auto video = Probe(std::string("small/") + c.name, "v");
      EXPECT_GE(std::stoi(video["nb_read_packets"]), 400) << c.name << " in " << c.size;
    } else {
      ++failed;
      EXPECT_EQ(run.status, 1) << run.errors;
      EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << c.name << " in " << c.size << ": " << run.errors;
      EXPECT_TRUE(Entries(dir.path / "small").empty()) << c.name << " in " << c.size;
    }
    umount2("small", MNT_DETACH);
    EXPECT_EQ(LeftoverProcesses(), 0);
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(whole, 0);
}

TEST(CaptureFaults, EndingSignalsGiveUpWithoutAFileAndCtrlCTwiceToo) {
  AdoptOrphans();
  struct Case {
    int signal;
    int count;
    int status;
    const char* says;
  };
  const Case cases[] = {{SIGTERM, 1, 143, "capture ended by"},
                        {SIGHUP, 1, 129, "capture ended by"},
                        {SIGQUIT, 1, 131, "capture ended by"},
                        {SIGINT, 2, 130, "given up at a second Ctrl-C"}};
  for (const Case& c : cases) {
    ScratchDirectory dir("tavo capture signal");
    std::unique_ptr<HeldEncoder> held;
    if (c.count == 2) held = std::make_unique<HeldEncoder>();
    std::thread sender = held ? held->CtrlCTwice(100) : SignalDuringCapture(100, std::chrono::milliseconds(0), c.signal);
    const CaptureRun run = Capture({"--capture-size", "320x240", "--capture", "s.mkv"});
    sender.join();
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_TRUE(Entries(dir.path).empty()) << strsignal(c.signal);
    EXPECT_LT(showClock.load(), showLengthTicks);  // given up, not played to the end
    EXPECT_EQ(LeftoverProcesses(), 0);
  }
}

// Ctrl-C while the encoder reads nothing: no file can come of it, but the end comes within
// the hurried limit of a second, long before the stall limit of 10 s (timed from the signal,
// so a slow start on a busy machine does not count).
TEST(CaptureFaults, CtrlCWithAStuckEncoderEndsWithinSeconds) {
  AdoptOrphans();
  ScratchDirectory dir("tavo capture stuck interrupted");
  FakeEncoder fake(dir.path / "fake", "exec sleep 1000");
  std::atomic<std::chrono::steady_clock::rep> sentAt{0};
  std::thread interrupt([&] {
    while (!CaptureSignalsInstalled() || showClock.load() < 100) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sentAt = std::chrono::steady_clock::now().time_since_epoch().count();
    if (CaptureSignalsInstalled()) kill(getpid(), SIGINT);
  });
  const CaptureRun run = Capture({"--capture-size", "64x48", "--capture", "c.mp4"});
  const auto ended = std::chrono::steady_clock::now().time_since_epoch().count();
  interrupt.join();
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("made no progress"), std::string::npos) << run.errors;
  ASSERT_NE(sentAt.load(), 0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::duration(ended - sentAt.load())).count(), 8);
  EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"fake"});
  EXPECT_EQ(LeftoverProcesses(), 0);
}

// Nothing is ever written through a name someone else made: the old partial name planted as
// a link, and the target itself a link, leave the victim as it was.
TEST(CaptureFaults, PlantedLinksAreNeverFollowed) {
  ScratchDirectory dir("tavo capture links");
  std::ofstream("victim.txt") << "keep me";
  fs::create_symlink("victim.txt", ".v.mkv.partial");
  fs::create_symlink("victim.txt", "v.mkv");
  const CaptureRun run = Capture({"--stop-at", "5", "--capture-size", "64x48", "--capture", "v.mkv"});
  ASSERT_EQ(run.status, 0) << run.errors;
  std::ifstream victim("victim.txt");
  const std::string text((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("v.mkv")));  // the link itself replaced
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{".v.mkv.partial", "v.mkv", "victim.txt"}));
}

// Frame count exact at the slowest and fastest rates in all three formats.
TEST(CaptureFaults, EveryAcceptedFpsWorksInEveryFormat) {
  for (const char* name : {"r.mp4", "r.mkv", "r.webm"}) {
    for (const int fps : {1, 7, 120, 1000}) {
      ScratchDirectory dir("tavo capture fps");
      const CaptureRun run = Capture({"--stop-at", "40", "--fps", std::to_string(fps), "--capture-size", "64x48",
                                      "--capture", name});
      ASSERT_EQ(run.status, 0) << name << " at " << fps << ": " << run.errors;
      auto video = Probe(name, "v");
      const int frames = std::stoi(video["nb_read_packets"]);
      EXPECT_GE(frames, 40 * fps / 50) << name << " at " << fps;
      EXPECT_LE(frames, 60 * fps / 50 + 2) << name << " at " << fps;
    }
  }
}

// Stretches encoded by separate processes join into exactly the frames and samples of one.
// Each capture is a tavo of its own, as a user runs it.
TEST(CaptureFaults, StretchesJoinWithoutASeam) {
  ScratchDirectory dir("tavo capture stretches");
  const std::string tavo = (fs::read_symlink("/proc/self/exe").parent_path() / "tavo").string();
  if (!fs::exists(tavo)) GTEST_SKIP() << "no tavo program beside the tests";
  auto decoded = [](const std::string& file, const char* stream) {
    std::string text = Output({"ffmpeg", "-v", "error", "-i", "file:" + file, "-map", stream, "-f", "framemd5", "-"});
    text.erase(0, text.find("\n0,") + 1);  // the header names the file
    return text;
  };
  for (const char* jobs : {"1", "4"}) {
    Output({tavo, "--seed", "1", "--stop-at", "300", "--capture-size", "160x120", "--capture-jobs", jobs,
            "--capture", std::string("jobs") + jobs + ".mkv"});
  }
  const std::string video = decoded("jobs1.mkv", "0:v");
  EXPECT_GT(std::count(video.begin(), video.end(), '\n'), 300);
  EXPECT_EQ(video, decoded("jobs4.mkv", "0:v"));
  const std::string audio = decoded("jobs1.mkv", "0:a");
  EXPECT_GT(audio.size(), 1000u);
  EXPECT_EQ(audio, decoded("jobs4.mkv", "0:a"));
}

TEST(CaptureFaults, ANameNobodyGaveIsNeverReplaced) {
  ScratchDirectory dir("tavo capture free name");
  EXPECT_EQ(FreeCaptureName("tavo.mp4"), "tavo.mp4");
  std::ofstream("tavo.mp4") << "mine";
  std::ofstream("tavo-2.mp4") << "mine too";
  EXPECT_EQ(FreeCaptureName("tavo.mp4"), "tavo-3.mp4");
  // Taken between the choice and the end: the file that appeared stays, the next name is used.
  CaptureFile file;
  std::string error;
  ASSERT_TRUE(OpenTargetTemp("tavo.mp4", file, error)) << error;
  int failure = 0;
  EXPECT_FALSE(CommitTemp(file, "tavo.mp4", true, failure));
  EXPECT_EQ(failure, EEXIST);
  EXPECT_TRUE(CommitTemp(file, "tavo-3.mp4", true, failure)) << std::strerror(failure);
  std::ifstream kept("tavo.mp4");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "mine");
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"tavo-2.mp4", "tavo-3.mp4", "tavo.mp4"}));
}

TEST(CaptureProgress, TheLineFitsEveryTerminalWidth) {
  ProgressFigures f;
  f.fraction = 0.4, f.shown = 86.4, f.total = 216, f.speed = 12.5, f.scene = "stone circle";
  for (const int columns : {1, 10, 20, 40, 41, 60, 80, 132, 300}) {
    const std::string line = ProgressText(columns, f);
    EXPECT_LE(static_cast<int>(line.size()), std::max(1, columns - 1)) << columns;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    if (columns >= 40) {
      EXPECT_NE(line.find("1:26/3:36"), std::string::npos) << columns << ": " << line;
    }
    if (columns >= 80) {
      EXPECT_NE(line.find("left"), std::string::npos) << line;
    }
  }
  EXPECT_NE(ProgressText(80, f).find("[############------------------]"), std::string::npos);
  f.speed = 0;  // nothing heard yet
  EXPECT_NE(ProgressText(80, f).find(" -:-- left"), std::string::npos) << ProgressText(80, f);
  f.finishing = "joining the parts";  // no time left to guess: what is being done instead
  EXPECT_NE(ProgressText(80, f).find("finishing: joining the parts"), std::string::npos) << ProgressText(80, f);
  EXPECT_EQ(ProgressText(80, f).find("left"), std::string::npos) << ProgressText(80, f);
}
