// Screenshots as a run takes them: the file and its pixel shape, and the two ways a run fails
// for them (a file that cannot be written, a tick never reached), each said on stderr.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/files/file_paths.h"
#include "host/scratch.h"
#include "host/tavo_process.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;

// The pHYs chunk's fields (pixels a unit across, down, unit); all -1 when there is none.
std::array<long, 3> PhysicalPixels(const fs::path& png) {
  std::ifstream in(png, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    return long(uint8_t(d[at])) << 24 | long(uint8_t(d[at + 1])) << 16 | long(uint8_t(d[at + 2])) << 8 | long(uint8_t(d[at + 3]));
  };
  for (size_t at = 8; at + 8 <= d.size(); at += 12 + static_cast<size_t>(u32(at)))
    if (d.compare(at + 4, 4, "pHYs") == 0 && at + 17 <= d.size()) return {u32(at + 8), u32(at + 12), long(uint8_t(d[at + 16]))};
  return {-1, -1, -1};
}

// Each case runs part of a show; the machine is left fresh for whatever test runs next (some
// wait for the show clock to reach a tick).
class Screenshots : public testing::Test {
 protected:
  void TearDown() override { test_support::FreshMachine(); }
};

TEST_F(Screenshots, TheScreenAsAnIndexedPngShownAtFourByThree) {
  const host_test::ScratchDirectory scratch("screenshots");
  ASSERT_EQ(test_support::RunShow({"--seed", "1", "--stop-at", "60", "--screenshot", "50:a.png"}), 0);
  std::vector<uint8_t> pixels, rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(test_support::ReadIndexedPng("a.png", pixels, rgb, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  // 6 pixels a unit across, 5 down: each pixel 5:6 wide to tall, as 640x400 fills 4:3
  EXPECT_EQ(PhysicalPixels("a.png"), (std::array<long, 3>{6, 5, 0}));
}

TEST_F(Screenshots, ATickTheRunNeverReachesFailsTheRunAndSaysSo) {
  const host_test::ScratchDirectory scratch("screenshots");
  testing::internal::CaptureStderr();
  const int status = test_support::RunShow({"--seed", "1", "--stop-at", "40", "--screenshot", "20:early.png",
                                            "--screenshot", "5000:late.png"});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(fs::exists("early.png"));
  EXPECT_FALSE(fs::exists("late.png"));
  EXPECT_NE(said.find("screenshot at tick 5000 not taken"), std::string::npos) << said;
  EXPECT_NE(said.find("'late.png' not written"), std::string::npos) << said;
  EXPECT_EQ(said.find("early.png"), std::string::npos) << said;
}

TEST_F(Screenshots, AWriteFailureFailsTheRunAndLeavesNoFile) {
  host_test::SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  {
    std::ofstream filler(disk.path / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {}
  }
  const fs::path shot = disk.path / "shot.png";
  testing::internal::CaptureStderr();
  const int status = test_support::RunShow({"--seed", "1", "--stop-at", "40", "--screenshot", "30:" + shot.string()});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("screenshot at tick 30 not written"), std::string::npos) << said;
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path), fs::directory_iterator()), 1);  // the filler only
}
// (/dev/stdout is not run here: a regression would replace the machine's link as root; the
// names' table below holds it.)
TEST(ScreenshotTargets, NamesOfTheProcesssDescriptors) {
  const struct {
    const char* path;
    int fd;
  } cases[] = {{"-", 1}, {"/dev/stdout", 1}, {"/dev/stderr", 2}, {"/dev/fd/0", 0}, {"/dev/fd/12", 12},
               {"/proc/self/fd/3", 3}, {"/dev/fd/", -1}, {"/dev/fd/1x", -1}, {"/dev/fd/12345678901", -1},
               {"/dev/stdin2", -1}, {"./-", -1}, {"/proc/1/fd/1", -1}, {"stdout", -1}};
  for (const auto& c : cases) EXPECT_EQ(DescriptorNamedBy(c.path), c.fd) << c.path;
}

// A name of one of the process's own descriptors is that descriptor: the image arrives there
// whole (the show's text moves to stderr when it is the standard output), and nothing named
// like it is replaced. One that is not open for writing is refused before the start.
TEST(ScreenshotTargets, TheNameOfADescriptorIsThatDescriptor) {
  if (host_test::TavoProgram().empty()) GTEST_SKIP() << "no tavo program beside the tests";
  const host_test::ScratchDirectory scratch("screenshot descriptors");
  const struct {
    const char* target;
    int fd;      // where the image must arrive
    int status;  // tavo's exit status
  } cases[] = {{"-", 1, 0}, {"/dev/fd/7", 7, 0}, {"/proc/self/fd/7", 7, 0},
               {"/dev/fd/8", -1, 2}, {"/dev/fd/9", -1, 2}};
  for (const auto& c : cases) {
    fs::remove("out");
    const host_test::TavoEnd end = host_test::RunTavo(
        {"--headless", "--seed", "1", "--stop-at", "10", "--screenshot", std::string("5:") + c.target}, [&c] {
          const int out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
          dup2(out, c.fd >= 0 ? c.fd : 1);
          const int readOnly = open("/dev/null", O_RDONLY);
          dup2(readOnly, 9);  // open, but not for writing
        });
    ASSERT_TRUE(WIFEXITED(end.status)) << c.target;
    EXPECT_EQ(WEXITSTATUS(end.status), c.status) << c.target << ": " << end.errors;
    std::ifstream in("out", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.status == 0) {
      EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.target;
      EXPECT_GT(bytes.size(), 1000u) << c.target;
    } else {
      EXPECT_NE(end.errors.find(c.target), std::string::npos) << end.errors;
    }
  }
  EXPECT_TRUE(fs::is_empty(".") || fs::directory_iterator(".")->path().filename() == "out");
}
// A signal while screenshots are written leaves none of their temporaries.
TEST(ScreenshotTargets, AnEndingSignalLeavesNoTemporary) {
  if (host_test::TavoProgram().empty()) GTEST_SKIP() << "no tavo program beside the tests";
  const host_test::ScratchDirectory scratch("screenshot signal");
  std::vector<std::string> args = {"--headless", "--seed", "1", "--stop-at", "400"};
  for (int tick = 2; tick <= 400; tick += 2) args.insert(args.end(), {"--screenshot", std::to_string(tick) + ":s.png"});
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    host_test::TavoProcess tavo = host_test::StartTavo(args);
    bool writing = false;
    siginfo_t info{};
    while (!writing && waitid(P_PID, static_cast<id_t>(tavo.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0)
      for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string()[0] == '.') writing = true;
    if (writing) kill(tavo.pid, SIGSTOP), kill(tavo.pid, signal), kill(tavo.pid, SIGCONT);
    const host_test::TavoEnd end = host_test::WaitForTavo(tavo);
    EXPECT_TRUE(writing) << "never caught writing";
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == signal) << end.errors;
    for (const auto& e : fs::directory_iterator("."))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}
}  // namespace
