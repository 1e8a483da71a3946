// The progress line: composed to fit, always drawn last. Each piece of the show's text takes
// it off (back to the end of the show's open line when it stood below one), is written, and
// has it drawn again below.
#include "host/capture/capture_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/command/console_line.h"
#include "host/files/message_text.h"
#include "platform/runtime.h"

namespace {
ConsoleSink keptSink = nullptr;
ProgressBar* drawing = nullptr;  // the bar that has the console's text pass it
}  // namespace

void TextAboveBar(std::string_view utf8) {
  const bool shown = drawing->shown_;
  drawing->Erase();
  keptSink(utf8);
  if (shown) drawing->Paint();
}

std::string ProgressText(int columns, const ProgressFigures& f) {
  const int width = std::max(1, columns - 1);
  char speed[32];
  std::snprintf(speed, sizeof speed, " %.1fx", f.speed);
  const double left = f.speed > 0 ? (f.total - f.shown) / f.speed : 0;
  // Most useful first; from the end, parts go while the line is too long for a bar of 8.
  std::vector<std::string> parts(3, " ");
  parts[0].append(MinutesSeconds(f.shown)).append("/").append(MinutesSeconds(f.total));
  parts[1] = speed;
  if (f.finishing.empty()) parts[2].append(f.speed > 0 ? MinutesSeconds(left) : "-:--").append(" left");
  else parts[2].append("finishing: ").append(f.finishing);
  if (!f.scene.empty() && f.finishing.empty()) parts.emplace_back(" ").append(f.scene, 0, 24);
  auto length = [&parts] {
    size_t n = 0;
    for (const auto& p : parts) n += p.size();
    return static_cast<int>(n);
  };
  while (!parts.empty() && length() + 10 > width) parts.pop_back();
  const int barWidth = std::clamp(width - length() - 2, 1, 30);
  const double fraction = std::clamp(f.fraction, 0.0, 1.0);
  std::string bar(static_cast<size_t>(fraction * barWidth), '#');
  bar.resize(static_cast<size_t>(barWidth), '-');
  std::string text = "[" + bar + "]";
  for (const auto& p : parts) text += p;
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(width));
  return text;
}

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  const int n = columns ? std::atoi(columns) : 0;
  return n > 0 ? n : 80;
}

void ProgressBar::Open() {
  active_ = isatty(STDERR_FILENO) == 1;
  keptSink = consoleSink;
  drawing = this;
  if (active_) consoleSink = TextAboveBar;
  lastDrawn_ = {};  // the first figures at once
}

// Where the show's text is on the same terminal, an open line of it keeps its end; the bar
// goes below it.
void ProgressBar::Paint() {
  if (!active_) return;
  if (!shown_) {
    const int column = isatty(STDOUT_FILENO) == 1 ? ConsoleColumn() : 0;
    below_ = column > 0 ? column : -1;
    if (below_ >= 0) std::fputs("\n", stderr);
  }
  std::fprintf(stderr, "\r%s\x1b[K", ProgressText(TerminalColumns(), figures_).c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressBar::Erase() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  if (below_ >= 0) std::fprintf(stderr, "\x1b[A\x1b[%dG", below_ + 1);
  std::fflush(stderr);
  shown_ = false;
}

void ProgressBar::Draw(const ProgressFigures& figures) {
  const auto now = std::chrono::steady_clock::now();
  figures_ = figures;
  if (!active_ || now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  Paint();
}

void ProgressBar::Finishing(const std::string& what) {
  figures_.finishing = what;
  Paint();
}

void ProgressBar::Close() {
  FlushOutput();
  if (keptSink) consoleSink = keptSink;
  keptSink = nullptr;
  Erase();
  drawing = nullptr;
  std::fputs(BreakConsoleLine(), stderr);  // the port's summary on a line of its own
}
