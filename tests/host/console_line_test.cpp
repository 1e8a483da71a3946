// The port's own lines start below an open line of the show's, when both share a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/command/console_line.h"

TEST(ConsoleLine, APortLineBreaksTheShowsOpenLineOnceOnATerminalOnly) {
  NoteConsoleText("\u2663 launching..");
  EXPECT_EQ(ConsoleColumn(), 13);  // characters, not bytes
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::fflush(stdout), std::fflush(stderr);
  const int out = dup(STDOUT_FILENO), err = dup(STDERR_FILENO);
  dup2(slave, STDERR_FILENO);
  const std::string onlyErrors = BreakConsoleLine();  // the show's text goes elsewhere
  dup2(slave, STDOUT_FILENO);
  const std::string first = BreakConsoleLine(), second = BreakConsoleLine();
  NoteConsoleText("\n");
  NoteConsoleText("done.\nnext");
  const int column = ConsoleColumn();
  NoteConsoleText("\n");
  const std::string atStart = BreakConsoleLine();
  dup2(out, STDOUT_FILENO), dup2(err, STDERR_FILENO);
  close(out), close(err), close(slave), close(master);
  EXPECT_EQ(onlyErrors, "");
  EXPECT_EQ(first, "\n");
  EXPECT_EQ(second, "");  // that line is ended
  EXPECT_EQ(column, 4);
  EXPECT_EQ(atStart, "");
}

// `tavo > log 2>&1`: both streams are one pipe or file, so the show's open line is broken too;
// two different pipes keep it as it is.
TEST(ConsoleLine, APortLineBreaksTheShowsOpenLineWhenBothStreamsAreOneFile) {
  int one[2], other[2];
  ASSERT_EQ(pipe(one), 0);
  ASSERT_EQ(pipe(other), 0);
  std::fflush(stdout), std::fflush(stderr);
  const int out = dup(STDOUT_FILENO), err = dup(STDERR_FILENO);
  NoteConsoleText("\u2663 launching..");
  dup2(one[1], STDOUT_FILENO), dup2(other[1], STDERR_FILENO);
  const std::string apart = BreakConsoleLine();
  dup2(one[1], STDERR_FILENO);
  const std::string together = BreakConsoleLine(), again = BreakConsoleLine();
  dup2(out, STDOUT_FILENO), dup2(err, STDERR_FILENO);
  for (int fd : {out, err, one[0], one[1], other[0], other[1]}) close(fd);
  EXPECT_EQ(apart, "");
  EXPECT_EQ(together, "\n");
  EXPECT_EQ(again, "");
}
