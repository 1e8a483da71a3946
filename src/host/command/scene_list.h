// --list-scenes: the show's scenes in order with the show tick and time at which each starts.
// Reads the show only through host/session/show_link.h.
#pragma once

#include <string>

// One line a scene: "  N  NAME  tick T  m:ss" (times at 50 ticks a second, seconds cut).
std::string SceneListText();
