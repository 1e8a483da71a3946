// The capture as a user sees it in a terminal: the program under a pseudo-terminal, its
// output played onto a small screen model. What stays on the screen is the show's text in its
// order, then the summary; the progress line is always the last line and leaves no trace.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/scratch.h"

namespace {
namespace fs = std::filesystem;

// The few controls the port writes: CR, LF, erase to the line's end, cursor up, to column n.
// A cell holds one UTF-8 character.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::vector<std::string>> rows(1);
  size_t row = 0, column = 0;
  for (size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '\r') column = 0, ++i;
    else if (c == '\n') rows.resize(std::max(rows.size(), ++row + 1)), ++i;
    else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
      const int n = end > i + 2 ? std::atoi(bytes.substr(i + 2, end - i - 2).c_str()) : 1;
      if (end >= bytes.size()) break;
      if (bytes[end] == 'K' && rows[row].size() > column) rows[row].resize(column);
      if (bytes[end] == 'A' && row > 0) row -= static_cast<size_t>(n);
      if (bytes[end] == 'G') column = static_cast<size_t>(n - 1);
      i = end + 1;
    } else {
      size_t length = 1;
      while (i + length < bytes.size() && (bytes[i + length] & 0xC0) == 0x80) ++length;
      if (rows[row].size() <= column) rows[row].resize(column + 1, " ");
      rows[row][column++] = bytes.substr(i, length);
      i += length;
    }
  }
  std::vector<std::string> lines;
  for (const auto& cells : rows) {
    std::string line;
    for (const std::string& cell : cells) line += cell;
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// All the program writes to its terminal (standard output and error both), to its end.
std::string UnderTerminal(const std::vector<std::string>& args) {
  int master = -1;
  winsize size{};
  size.ws_row = 40, size.ws_col = 100;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; pid > 0 && (n = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  if (master >= 0) close(master);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return text;
}

TEST(CaptureProgress, TheShowsTextStaysInOrderAboveTheLineWhichLeavesNoTrace) {
  EXPECT_EQ(Screen("ab\x1b[K\rxy\n12345\r\x1b[K\x1b[A\x1b[3Gz\n"), (std::vector<std::string>{"xyz"}));  // the model
  const std::string tavo = (fs::read_symlink("/proc/self/exe").parent_path() / "tavo").string();
  if (!fs::exists(tavo)) GTEST_SKIP() << "no tavo program beside the tests";
  const host_test::ScratchDirectory dir("tavo capture terminal");
  const std::string transcript =
      UnderTerminal({tavo, "--seed", "1", "--stop-at", "624", "--capture-size", "64x48", "--capture", "t.mkv"});
  const std::vector<std::string> screen = Screen(transcript);
  ASSERT_GE(screen.size(), 5u) << transcript;
  const std::vector<std::string> last(screen.end() - 5, screen.end());
  EXPECT_EQ(last[0], "\u2663 launching..") << transcript;
  EXPECT_EQ(last[1], "\u2663 The T-A-V-O ends now...") << transcript;
  EXPECT_EQ(last[2].rfind("\u2663 Average framerate : ", 0), 0u) << transcript;
  EXPECT_EQ(last[3], "\u2663 Thanx for watching...") << transcript;
  // 625 frames are 12.5 s: whole seconds, as everywhere.
  EXPECT_EQ(last[4].rfind("tavo: captured 625 frames (0:12) to 't.mkv' in ", 0), 0u) << transcript;
  EXPECT_NE(transcript.find("0:12/0:12"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("finishing: reading the file back"), std::string::npos) << transcript;
}
}  // namespace
