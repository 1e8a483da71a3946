// The player's keys: the table, and the usage text's part made from it.
#include "host/command/key_table.h"

namespace {
using A = PlayerAction;
}  // namespace

const PlayerKeyRow playerKeyRows[] = {
    {"Esc", {{"Escape", A::end, 0}}},
    {"Space or P", {{"Space", A::pause, 0}, {"P", A::pause, 0}}},
    {"PgDn / PgUp", {{"PageDown", A::nextScene, 0}, {"PageUp", A::previousScene, 0}}},
    {"Left / Right", {{"Left", A::seekSeconds, -5}, {"Right", A::seekSeconds, 5}}},
    {"Home", {{"Home", A::seekStart, 0}}},
    {"1 .. 6",
     {{"1", A::seekScene, 1}, {"2", A::seekScene, 2}, {"3", A::seekScene, 3}, {"4", A::seekScene, 4},
      {"5", A::seekScene, 5}, {"6", A::seekScene, 6}}},
    {". / ,", {{".", A::stepFrames, 1}, {",", A::stepFrames, -1}}},
    {"F12", {{"F12", A::screenshot, 0}}},
    {"M, + and -", {{"M", A::mute, 0}, {"=", A::volume, 1}, {"Keypad +", A::volume, 1}, {"-", A::volume, -1},
                    {"Keypad -", A::volume, -1}}},
    {"F11 or Alt+Enter", {{"F11", A::fullscreen, 0}}},
};
const int playerKeyRowCount = sizeof playerKeyRows / sizeof playerKeyRows[0];

// What each row's keys do, one line for the usage text, in the rows' order: apart from the rows,
// so a host that shows no usage text carries none of it.
const char* const playerKeyHelp[] = {
    "End the show through its closing lines (closing the window does the same).",  // Esc
    "Pause and resume: the picture, the sound and the machine's clocks.",  // Space or P
    "Go to the start of the next / the previous scene.",  // PgDn / PgUp
    "Go 5 s back / on.",  // Left / Right
    "Go to the show's start.",  // Home
    "Go to the start of scene 1 .. 6.",  // 1 .. 6
    "While paused: one frame on / back.",  // . / ,
    "Save the show's screen as tavo-shot-TICK.png in the current directory.",  // F12
    "Mute, louder, softer (the window's sound only).",  // M, + and -
    "Fullscreen on and off.",  // F11 or Alt+Enter
};
static_assert(sizeof playerKeyHelp / sizeof playerKeyHelp[0] == sizeof playerKeyRows / sizeof playerKeyRows[0]);

const PlayerKeyBinding* FindPlayerKey(const std::string& name) {
  for (const PlayerKeyRow& row : playerKeyRows)
    for (const PlayerKeyBinding& b : row.bindings)
      if (b.name && name == b.name) return &b;
  return nullptr;
}
