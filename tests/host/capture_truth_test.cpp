// Captures that tell the truth about how they ended: encoders that chatter or grow without
// working are ended, none outlives its worker, the first real cause is the one reported,
// a process limit is one line, messages name signals and quote paths, the status says what
// the run did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/capture/capture.h"
#include "host/capture/capture_file.h"
#include "host/capture_support.h"
#include "host/files/file_paths.h"
#include "host/files/message_text.h"
#include "host/scratch.h"
#include "host/session/show_link.h"
#include "host/tavo_process.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using host_test::ScratchDirectory;
using namespace capture_test;

// A fake ffmpeg that misbehaves as one kind of run only (stretch, sound, join, read-back) and
// hands every other to the real one. $out is the file that run writes.
std::string OnlyAs(const std::string& role, const std::string& script) {
  static const std::string real = FindOnPath("ffmpeg");
  return "role=stretch\n"
         "case \"$*\" in *concat*) role=join;; *\" u8 \"*) role=sound;; *\" null \"*) role=readback;; esac\n"
         "[ \"$role\" = " + role + " ] || exec " + real + " \"$@\"\n"
         "prev=; for a; do [ \"$prev\" = -progress ] && out=$a; prev=$a; last=$a; done\n"
         "out=${out:-$last}; out=${out#file:}\n" + script;
}

// A thread that, once the capture's show clock reaches tick, runs what.
std::thread AtTick(int32_t tick, std::function<void()> what) {
  return std::thread([tick, what = std::move(what)] {
    while (!CaptureSignalsInstalled() || showClock.load() < tick) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    what();
  });
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }
}  // namespace

// Saying something, or writing ever more, is not finishing: the join, the read-back and the
// sound encoder are each ended within their bounds.
TEST(CaptureTruth, ChatterOrGrowthIsNotProgress) {
  AdoptOrphans();
  StallLimit limit(1500);
  const std::string chatter = "cat >/dev/null; while :; do echo still busy >&2; sleep 0.05; done";
  const std::string growth = "cat >/dev/null; while :; do echo more >>\"$out\"; sleep 0.05; done";
  const struct {
    const char* role;
    const std::string& script;
    const char* says;
  } cases[] = {{"join", chatter, "did not finish in its time"},      {"join", growth, "did not finish in its time"},
               {"readback", chatter, "did not finish in its time"},  {"readback", growth, "did not finish in its time"},
               {"sound", chatter, "made no progress for 2 s"},       {"sound", growth, "did not finish its file within 5 s"}};
  for (const auto& c : cases) {
    ScratchDirectory dir("tavo capture chatter");
    FakeEncoder fake(dir.path / "fake", OnlyAs(c.role, c.script));
    const auto began = std::chrono::steady_clock::now();
    const CaptureRun run = Capture({"--stop-at", "30", "--capture-size", "64x48", "--capture", "c.mkv"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(run.status, 1) << c.role << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.role << ": " << run.errors;
    EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"fake"}) << c.role;
    EXPECT_LT(seconds, 120) << c.role;  // a hang is for ever; the bound is 4.5 s
    EXPECT_EQ(LeftoverProcesses(), 0) << c.role;
  }
}

// A worker that stops answering is killed with its whole process group: its ffmpeg (which
// here stops the worker, then lingers) does not outlive the capture.
TEST(CaptureTruth, AGivenUpWorkerTakesItsFfmpegWithIt) {
  AdoptOrphans();
  StallLimit limit(1000);
  ScratchDirectory dir("tavo capture orphan");
  FakeEncoder fake(dir.path / "fake", OnlyAs("stretch", "kill -STOP $PPID; exec sleep 1000"));
  const CaptureRun run = Capture({"--stop-at", "30", "--capture-jobs", "1", "--capture-size", "64x48", "--capture", "o.mp4"});
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("made no progress for 7 s"), std::string::npos) << run.errors;
  EXPECT_EQ(LeftoverProcesses(), 0);
  EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"fake"});
}

// Several jobs, one fails: its reason is the one said, not the stop the others were told.
TEST(CaptureTruth, TheFirstRealCauseIsReportedWhenSeveralJobsStop) {
  AdoptOrphans();
  ScratchDirectory dir("tavo capture cause");
  // The second stretch to start fails as a full disk does; the others are real.
  FakeEncoder fake(dir.path / "fake", OnlyAs("stretch", "mkdir first 2>/dev/null && exec " + FindOnPath("ffmpeg") +
                                                            " \"$@\"\nmkdir second 2>/dev/null || exec " +
                                                            FindOnPath("ffmpeg") + " \"$@\"\n"
                                                            "head -c 200000 >/dev/null\n"
                                                            "echo 'Error writing trailer: No space left on device' >&2; exit 1"));
  const CaptureRun run = Capture({"--stop-at", "400", "--capture-jobs", "3", "--capture-size", "64x48", "--capture", "j.mkv"});
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
  EXPECT_EQ(Lines(run.errors), 1) << run.errors;
  EXPECT_EQ(LeftoverProcesses(), 0);
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"fake", "first", "second"}));
}

// What went wrong, said truly: a signal as a signal, no counts that were never given, the
// part that is broken rather than the join that found it.
TEST(CaptureTruth, FailuresAreSaidAsTheyHappened) {
  AdoptOrphans();
  StallLimit limit(1500);
  const struct {
    const char* role;
    const char* script;
    const char* says;
    const char* never;
  } cases[] = {
      {"stretch", "head -c 1000 >/dev/null; kill -SEGV $$", "ended by SIGSEGV (Segmentation fault)", "139"},
      {"sound", "cat >/dev/null; kill -KILL $$", "ended by SIGKILL (Killed)", "137"},
      {"readback", "exit 0", "reads back as nothing: ffmpeg gave no counts", "-1 frames"},
      {"stretch", "cat >/dev/null; head -c 5000 /dev/urandom >\"$out\"", "part 1 of 1 (a stretch's encoding) does not read as video", "xx"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir("tavo capture said");
    FakeEncoder fake(dir.path / "fake", OnlyAs(c.role, c.script));
    const CaptureRun run = Capture({"--stop-at", "30", "--capture-jobs", "1", "--capture-size", "64x48", "--capture", "m.mkv"});
    EXPECT_EQ(run.status, 1) << c.role << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.role << ": " << run.errors;
    EXPECT_EQ(run.errors.find(c.never), std::string::npos) << c.role << ": " << run.errors;
    EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"fake"}) << c.role;
    EXPECT_EQ(LeftoverProcesses(), 0) << c.role;
  }
}

// Something that is not a file appearing at the target meanwhile stays; the message quotes
// the name (here with a line break in it).
TEST(CaptureTruth, WhatAppearsAtTheTargetIsNeverReplaced) {
  const struct {
    const char* plant;
    const char* says;
  } cases[] = {{"fifo", "something that is not a file appeared there"}, {"directory", "something that is not a file appeared there"}};
  for (const auto& c : cases) {
    ScratchDirectory dir("tavo capture planted");
    const std::string name = "two\nlines.mkv";
    std::thread plant = AtTick(5, [&] {
      if (std::string(c.plant) == "fifo") mkfifo(name.c_str(), 0600);
      else mkdir(name.c_str(), 0700);
    });
    const CaptureRun run = Capture({"--stop-at", "30", "--capture-size", "64x48", "--capture", name});
    plant.join();
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("cannot put the capture at 'two\\nlines.mkv': " + std::string(c.says)), std::string::npos)
        << run.errors;
    EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{name});
    EXPECT_FALSE(fs::is_regular_file(name)) << c.plant;
  }
}

// A capture over an existing file keeps that file's permissions.
TEST(CaptureTruth, AReplacedFileKeepsItsMode) {
  ScratchDirectory dir("tavo capture mode");
  for (const mode_t mode : {0600, 0640, 0604}) {
    std::ofstream("k.mkv") << "older";
    chmod("k.mkv", mode);
    const CaptureRun run = Capture({"--stop-at", "5", "--capture-size", "64x48", "--capture", "k.mkv"});
    ASSERT_EQ(run.status, 0) << run.errors;
    struct stat st{};
    ASSERT_EQ(stat("k.mkv", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_GT(st.st_size, 100);
  }
}

// A screenshot that is not taken, or cannot be written, fails the capture's run too.
TEST(CaptureTruth, AScreenshotNotWrittenFailsTheRun) {
  const struct {
    const char* shot;
    bool plantDirectory;
    const char* says;
  } cases[] = {{"20000:never.png", false, "not taken"}, {"3:taken.png", true, "not written"}};
  for (const auto& c : cases) {
    ScratchDirectory dir("tavo capture screenshot");
    test_support::FreshMachine();
    PortOptions* options = test_support::ParseAsMain(
        {"--seed", "1", "--stop-at", "30", "--capture-size", "64x48", "--screenshot", c.shot, "--capture", "c.mkv"});
    ASSERT_NE(options, nullptr);
    if (c.plantDirectory) fs::create_directory("taken.png");  // after the options were checked
    testing::internal::CaptureStderr();
    const int status = RunCapture(*options);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << c.shot << ": " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_TRUE(fs::exists("c.mkv")) << c.shot;  // the capture itself is whole
  }
}

// The leak checker of a sanitizer build needs a thread of its own at exit, which a process
// limit withholds on purpose: off in the child, the rest of its options kept.
namespace {
void NoLeakCheckInChild() {
  const char* kept = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(kept ? kept : "") + ":detect_leaks=0").c_str(), 1);
}
}  // namespace

// With /proc hidden the capture cannot hand ffmpeg its files: said before the show starts.
TEST(CaptureTruth, AHiddenProcIsFoundBeforeTheStart) {
  if (host_test::TavoProgram().empty()) GTEST_SKIP() << "no tavo program beside the tests";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer build reads its options from /proc, which this run hides (its leak check then fails)";
#endif
  ScratchDirectory dir("tavo capture no proc");
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  host_test::TavoProcess tavo = host_test::StartTavo(
      {"--seed", "1", "--stop-at", "30", "--capture", "p.mkv"},
      [&] {
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        const char refused = unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                             mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0;
        [[maybe_unused]] const ssize_t n = write(pipeEnds[1], &refused, 1);
        if (refused) _exit(99);
      },
      true);
  close(pipeEnds[1]);
  char refused = 1;
  [[maybe_unused]] const ssize_t n = read(pipeEnds[0], &refused, 1);
  close(pipeEnds[0]);
  const host_test::TavoEnd end = host_test::WaitForTavo(tavo);
  if (refused) GTEST_SKIP() << "cannot hide /proc here (needs a mount namespace)";
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 1) << end.errors;
  EXPECT_NE(end.errors.find("capturing needs /proc"), std::string::npos) << end.errors;
  EXPECT_EQ(Lines(end.errors), 1) << end.errors;
  EXPECT_EQ(fs::file_size("stdout.txt"), 0u) << "the show started";
  EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"stdout.txt"});
}

// Processes or threads that cannot be had (a pids limit): one line, status 1, never an abort,
// whichever of them runs out first. Run as nobody where tests run as root (the limit binds
// no root process).
TEST(CaptureTruth, AProcessLimitIsOneLineAndStatusOne) {
  if (host_test::TavoProgram().empty()) GTEST_SKIP() << "no tavo program beside the tests";
  ScratchDirectory dir("tavo capture pids");
  const bool root = geteuid() == 0;
  if (root) fs::permissions(dir.path, fs::perms::all);
  int refused = 0;
  for (const rlim_t processes : {1, 2, 3, 4, 5, 6}) {
    const host_test::TavoEnd end = host_test::RunTavo(
        {"--seed", "1", "--stop-at", "100", "--capture-jobs", "2", "--capture-size", "64x48", "--capture", "n.mkv"},
        [root, processes] {
          NoLeakCheckInChild();
          if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(98);
          const rlimit limit{processes, processes};
          setrlimit(RLIMIT_NPROC, &limit);
        });
    if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == 98) GTEST_SKIP() << "cannot become nobody here";
    ASSERT_TRUE(WIFEXITED(end.status)) << processes << ": ended by " << SignalText(WTERMSIG(end.status)) << end.errors;
    EXPECT_EQ(end.errors.find("terminate"), std::string::npos) << end.errors;
    if (WEXITSTATUS(end.status) == 0) continue;  // other processes of that user counted less than feared
    ++refused;
    EXPECT_EQ(WEXITSTATUS(end.status), 1) << processes << ": " << end.errors;
    EXPECT_NE(end.errors.find("Resource temporarily unavailable; no capture written"), std::string::npos) << end.errors;
    EXPECT_EQ(Lines(end.errors), 1) << end.errors;
    EXPECT_FALSE(fs::exists("n.mkv"));
  }
  EXPECT_GT(refused, 0);
}

// Resource limits met by one of several jobs: the one line names the limit that was met.
TEST(CaptureTruth, ALimitMetByOneOfSeveralJobsIsNamed) {
  if (host_test::TavoProgram().empty()) GTEST_SKIP() << "no tavo program beside the tests";
  const struct {
    int resource;
    rlim_t value;
    const char* says;
  } cases[] = {{RLIMIT_FSIZE, 50 << 10, "File too large"},       {RLIMIT_FSIZE, 200 << 10, "File too large"},
               {RLIMIT_FSIZE, 1000 << 10, "File too large"},     {RLIMIT_NOFILE, 12, "Too many open files"},
               {RLIMIT_NOFILE, 16, "Too many open files"}};
  for (const auto& c : cases) {
    ScratchDirectory dir("tavo capture limit");
    const host_test::TavoEnd end = host_test::RunTavo(
        {"--seed", "1", "--stop-at", "300", "--capture-jobs", "4", "--capture-size", "320x240", "--capture", "l.mkv"},
        [&c] {
          const rlimit limit{c.value, c.value};
          setrlimit(c.resource, &limit);
        });
    ASSERT_TRUE(WIFEXITED(end.status)) << c.says << ": ended by " << SignalText(WTERMSIG(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), 1) << end.errors;
    EXPECT_NE(end.errors.find(c.says), std::string::npos) << c.value << ": " << end.errors;
    EXPECT_EQ(Lines(end.errors), 1) << end.errors;
    EXPECT_TRUE(fs::is_empty(dir.path)) << c.says;
  }
}

// What a killed capture left beside its target (where the file system makes no nameless
// files) goes at the next capture to it; a live one's, and anything else, stays.
TEST(CaptureTruth, TheNextCaptureRemovesWhatAKilledOneLeft) {
  ScratchDirectory dir("tavo capture leftovers");
  std::ofstream(".t.mkv.AAAAAAAAAAAA") << "left by a killed run";
  std::ofstream(".t.mkv.BBBBBBBBBBBB") << "in use";
  std::ofstream(".t.mkv.partial") << "someone's";
  std::ofstream(".t.mkv.CCCC") << "someone's";
  std::ofstream(".u.mkv.DDDDDDDDDDDD") << "another target's";
  const int live = open(".t.mkv.BBBBBBBBBBBB", O_RDONLY);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  const CaptureRun run = Capture({"--stop-at", "5", "--capture-size", "64x48", "--capture", "t.mkv"});
  close(live);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{".t.mkv.BBBBBBBBBBBB", ".t.mkv.CCCC", ".t.mkv.partial",
                                                         ".u.mkv.DDDDDDDDDDDD", "t.mkv"}));
}

// A full disk met by one of several jobs, again and again: the cause is named every time.
TEST(CaptureTruth, AFullDiskWithSeveralJobsIsNamedEveryTime) {
  AdoptOrphans();
  for (int run = 0; run < 4; ++run) {
    host_test::SmallDisk disk("size=300k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
    const CaptureRun capture = Capture({"--stop-at", "400", "--capture-jobs", "4", "--capture-size", "320x240",
                                        "--capture", (disk.path / "d.mkv").string()});
    EXPECT_EQ(capture.status, 1) << capture.errors;
    EXPECT_NE(capture.errors.find("No space left on device"), std::string::npos) << "run " << run << ": " << capture.errors;
    EXPECT_TRUE(fs::is_empty(disk.path));
    EXPECT_EQ(LeftoverProcesses(), 0);
  }
}

// Paths in the temporaries' messages are quoted like every other.
TEST(CaptureTruth, ATemporaryThatCannotBeMadeIsSaidWithItsDirectoryQuoted) {
  CaptureFile file;
  std::string error;
  EXPECT_FALSE(OpenTargetTemp("no\nsuch/x.mkv", file, error));
  EXPECT_NE(error.find("cannot create a temporary file in 'no\\nsuch': No such file or directory"), std::string::npos)
      << error;
}
