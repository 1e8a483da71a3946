// The progress line: composed to fit, drawn on its own line below the show's text. The bar
// takes the line below the show's text and gives it back cleared, the cursor one line up:
// the show's next text (its closing lines) starts with a new line, which lands it there.
#include "host/capture_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/runtime.h"

namespace {
std::string Clock2(double seconds) {
  const int s = static_cast<int>(std::max(0.0, seconds) + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
  return text;
}

ConsoleSink keptSink = nullptr;
bool shown = false;  // the bar's line is on the terminal

void TextAfterBar(std::string_view utf8) {
  ProgressBar::Clear();
  keptSink(utf8);
}
}  // namespace

std::string ProgressText(int columns, const ProgressFigures& f) {
  const int width = std::max(1, columns - 1);
  char speed[32];
  std::snprintf(speed, sizeof speed, " %.1fx", f.speed);
  const double left = f.speed > 0 ? (f.total - f.shown) / f.speed : 0;
  // Most useful first; from the end, parts go while the line is too long for a bar of 8.
  std::vector<std::string> parts(3, " ");
  parts[0].append(Clock2(f.shown)).append("/").append(Clock2(f.total));
  parts[1] = speed;
  parts[2].append(Clock2(left)).append(" left");
  if (!f.scene.empty()) parts.emplace_back(" ").append(f.scene, 0, 24);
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

void ProgressBar::Clear() {
  if (!shown) return;
  std::fputs("\r\x1b[K\x1b[A", stderr);
  std::fflush(stderr);
  shown = false;
}

void ProgressBar::Open() {
  active_ = isatty(STDERR_FILENO) == 1;
  keptSink = consoleSink;
  if (active_) consoleSink = TextAfterBar;
  lastDrawn_ = std::chrono::steady_clock::now();
}

void ProgressBar::Draw(const ProgressFigures& figures) {
  const auto now = std::chrono::steady_clock::now();
  if (!active_ || now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  if (!shown) std::fputs("\n", stderr), shown = true;
  std::fprintf(stderr, "\r%s\x1b[K", ProgressText(TerminalColumns(), figures).c_str());
  std::fflush(stderr);
}

void ProgressBar::Close() {
  FlushOutput();
  if (keptSink) consoleSink = keptSink;
  keptSink = nullptr;
  Clear();
}
