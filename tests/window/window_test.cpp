// The window under a virtual X display: a known screen, shown by the window host and read
// back from the X server, lands where a 4:3 picture must, letterboxed when the window is wider.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "host/window/sdl_host.h"
#include "host/scratch.h"
#include "test_support.h"

extern char** environ;

namespace {
pid_t Spawn(const std::vector<std::string>& args, int outFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A display for the test: the one given, or a private Xvfb started here.
struct VirtualDisplay {
  pid_t server = -1;
  bool ready = false;
  VirtualDisplay() {
    const char* given = std::getenv("DISPLAY");
    if (given && *given) {
      ready = true;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    server = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (server > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    ready = true;
  }
  ~VirtualDisplay() {
    if (server <= 0) return;
    kill(server, SIGTERM), waitpid(server, nullptr, 0);
    unsetenv("DISPLAY");  // gone with the server: a repeated test starts its own again
  }
};

// The window's pixels through the X server (ImageMagick's import, as binary PPM).
bool Grab(unsigned long window, int& w, int& h, std::vector<uint8_t>& rgb) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window);
  const host_test::ScratchDirectory scratch("window grab");
  const std::string path = (scratch.path / "window.ppm").string();
  const pid_t pid = Spawn({"import", "-silent", "-window", id, "-depth", "8", "ppm:" + path});
  int status = 1;
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || status != 0) return false;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> w >> h >> maxValue;
  in.get();
  rgb.resize(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return magic == "P6" && maxValue == 255 && in.good();
}

// Blocks of 16x16 source pixels in four colours, so block centres are far from any blend.
const uint8_t blockColours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
int BlockColour(int bx, int by) { return (bx + 2 * by) % 4; }

void ShowBlocks() {
  test_support::FreshMachine();
  PcVideoBios(0x4F02, 0x100, 0);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) videoMemory[y * 640 + x] = static_cast<uint8_t>(1 + BlockColour(x / 16, y / 16));
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) dacTable[1 + i][c] = blockColours[i][c];
}

// Every block's centre in a picture at (x0, 0) of 1280x960.
void ExpectBlocksAt(int w, const std::vector<uint8_t>& rgb, int x0) {
  int wrong = 0;
  for (int by = 0; by < 25; ++by) {
    for (int bx = 0; bx < 40; ++bx) {
      const int x = x0 + bx * 32 + 16, y = (by * 16 + 8) * 960 / 400;
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      const uint8_t* want = blockColours[BlockColour(bx, by)];
      for (int c = 0; c < 3; ++c) wrong += p[c] != DacToByte(want[c]);
    }
  }
  EXPECT_EQ(wrong, 0);
}

void Refresh(WindowSink& window) {
  for (int i = 0; i < 5; ++i) {
    window.Refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}
}  // namespace

TEST(Window, ShowsTheScreenAsA4To3PictureLetterboxedWhenWider) {
  VirtualDisplay display;
  if (!display.ready) GTEST_SKIP() << "no X display and no Xvfb";
  ShowBlocks();
  PortOptions options;
  std::string error, noDisplay;
  WindowSink window;
  ASSERT_TRUE(window.Open(options, error, noDisplay)) << error << noDisplay;
  Refresh(window);
  const unsigned long id = window.SystemId();
  ASSERT_NE(id, 0u);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(Grab(id, w, h, rgb));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960);
  if (w == 1280 && h == 960) ExpectBlocksAt(w, rgb, 0);

  window.Resize(1600, 960);
  Refresh(window);
  ASSERT_TRUE(Grab(id, w, h, rgb));
  ASSERT_EQ(w, 1600);
  ASSERT_EQ(h, 960);
  ExpectBlocksAt(w, rgb, 160);
  int lit = 0;  // the bars of 160 columns either side stay black
  for (int y = 0; y < 960; y += 7)
    for (int x : {0, 80, 159, 1440, 1520, 1599}) lit += rgb[(static_cast<size_t>(y) * w + x) * 3] != 0;
  EXPECT_EQ(lit, 0);
  window.Close();
}

// An F12 screenshot that cannot be written (here: the current directory is gone) is said and
// fails the run.
TEST(Window, AnF12ScreenshotThatCannotBeWrittenFailsTheRun) {
  VirtualDisplay display;
  if (!display.ready) GTEST_SKIP() << "no X display and no Xvfb";
  ShowBlocks();
  PortOptions options;
  std::string error, noDisplay;
  WindowSink window;
  ASSERT_TRUE(window.Open(options, error, noDisplay)) << error << noDisplay;
  const std::filesystem::path kept = std::filesystem::current_path();
  const std::filesystem::path gone = host_test::UniqueScratchPath("window shot");
  std::filesystem::create_directories(gone);
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  EXPECT_FALSE(window.Failed());
  testing::internal::CaptureStderr();
  const std::string path = window.SaveScreenshot();
  const std::string said = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(kept);
  EXPECT_EQ(path, "");
  EXPECT_NE(said.find("tavo: no screenshot: "), std::string::npos) << said;
  EXPECT_TRUE(window.Failed());
  window.Close();
}
