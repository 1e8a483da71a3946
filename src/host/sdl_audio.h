// The window host's audio sink: an SDL2 device fed in real time from the sound card's stream.
#pragma once

#include "host/session.h"

// Opens the default audio device and starts feeding it when the session starts. Without a
// device the sound card is taken off the bus (the show's probe then finds none) and a line
// on standard error says why.
class SdlAudioSink : public AudioSink {
 public:
  void Started(Session&) override;
  void Finished(Session&) override;
};
