// The capture's progress line on the terminal: always the last line, below the show's text
// (taken off and drawn again around each piece of it), cut to the terminal's width so that it
// never wraps, redrawn at most ten times a second, and standing at "finishing" while the
// parts are joined and read back.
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
  std::string finishing;  // what is done once every frame is encoded; empty before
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
  void Finishing(const std::string& what);  // drawn at once, the figures as they stood
  void Close();          // the show's text flushed, the line taken off, the console the show's alone

 private:
  friend void TextAboveBar(std::string_view utf8);
  void Paint();
  void Erase();

  bool active_ = false;
  bool shown_ = false;   // the line is on the terminal
  int below_ = -1;       // drawn on the line below the show's open line, whose column this is; -1 not
  ProgressFigures figures_;
  std::chrono::steady_clock::time_point lastDrawn_{};
};
