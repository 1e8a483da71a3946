// The player's keys, one table for every host that plays the show in front of someone: which
// key does what, and the line the usage text (and the man page made from it) shows. Key names
// are SDL's scancode names; a host with other names maps them. Knows no host.
#pragma once

#include <string>

enum class PlayerAction {
  end,            // Esc: the show's own end, through its closing lines
  pause,          // pause and resume
  nextScene,      // the start of the next scene
  previousScene,  // the start of the previous scene
  seekSeconds,    // arg seconds on (negative: back)
  seekStart,      // the show's first tick
  seekScene,      // the start of scene arg
  stepFrames,     // while paused: arg frames on (negative: back)
  screenshot,
  mute,
  volume,         // arg steps of 10% louder (negative: softer)
  fullscreen,
};

struct PlayerKeyBinding {
  const char* name;  // SDL scancode name, e.g. "PageDown"
  PlayerAction action;
  int arg;
};

struct PlayerKeyRow {
  const char* label;                // as the usage text shows the keys
  PlayerKeyBinding bindings[6];     // up to six keys; unused ones have a null name
};

extern const PlayerKeyRow playerKeyRows[];
extern const int playerKeyRowCount;
extern const char* const playerKeyHelp[];  // row r's keys do playerKeyHelp[r], one line

// The binding of the key with this SDL scancode name; null for a key that is not the player's.
const PlayerKeyBinding* FindPlayerKey(const std::string& name);
