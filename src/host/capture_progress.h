// The capture's progress line on the terminal: below the show's text, cut to the terminal's
// width so that it never wraps, redrawn at most ten times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct ProgressFigures {
  double fraction = 0;    // of the whole capture done, 0..1
  double shown = 0;       // seconds of the show encoded
  double total = 0;       // seconds the whole capture holds
  double speed = 0;       // show seconds per wall second
  std::string scene;      // what is being encoded; may be empty
};
// The line for a terminal of columns (never more than columns - 1 characters: the last
// column would wrap on some terminals). Parts give way, least useful first.
std::string ProgressText(int columns, const ProgressFigures& figures);
// The terminal's width on standard error (COLUMNS, else 80, where it cannot be asked).
int TerminalColumns();

class ProgressBar {
 public:
  void Open();           // shown only when standard error is a terminal
  void Draw(const ProgressFigures& figures);
  void Close();          // the show's text flushed, the console back to the show alone
  static void Clear();   // the bar's line taken off the terminal

 private:
  bool active_ = false;
  std::chrono::steady_clock::time_point lastDrawn_{};
};
