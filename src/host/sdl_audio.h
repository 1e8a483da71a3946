// The window host's audio: an SDL2 device fed in real time from the sound card's stream.
#pragma once

#include <string>

// Opens the default audio device and starts feeding it. Without a device the sound card is
// taken off the bus (the show's probe then finds none) and error says why in one line.
bool StartSdlAudio(std::string& error);
void StopSdlAudio();
