// Where the show's console text has left its line: a count of characters since its last
// line feed, as the text reaches standard output.
#include "host/command/console_line.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
int column = 0;  // UTF-8 characters since the last line feed
}  // namespace

void NoteConsoleText(std::string_view utf8) {
  for (const char c : utf8) {
    if (c == '\n' || c == '\r') column = 0;
    else if ((c & 0xC0) != 0x80) ++column;
  }
}

int ConsoleColumn() { return column; }

namespace {
// Both streams end up side by side: two terminals, or one file or pipe (`> log 2>&1`).
bool StreamsShareALine() {
  if (isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1) return true;
  struct stat out {}, err {};
  return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev &&
         out.st_ino == err.st_ino;
}
}  // namespace

const char* BreakConsoleLine() {
  if (column == 0 || !StreamsShareALine()) return "";
  column = 0;
  return "\n";
}
