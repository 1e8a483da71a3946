// The window host's audio sink: an SDL2 device fed in real time from the sound card's stream
// through the card resampler, with the window's volume and mute (the card's samples stay as
// they are: only this output is scaled).
#pragma once

#include <atomic>
#include <memory>

#include "host/window/sdl_resampler.h"
#include "host/session/session.h"

// Opens the default audio device and starts feeding it when the session starts. Without a
// device the sound card is taken off the bus (the show's probe then finds none) and a line
// on standard error says why. Quiet (faded out, the stream held) while the session seeks or
// its time is paused.
class SdlAudioSink : public AudioSink {
 public:
  SdlAudioSink();
  ~SdlAudioSink() override;
  void Started(Session& session) override;
  void Finished(Session&) override;
  void ToggleMute() { muted_ = !muted_.load(); }
  bool Muted() const { return muted_.load(); }
  void ChangeVolume(int steps);  // steps of 10%, kept within 0..100
  int Volume() const { return volume_.load(); }
  bool Playing() const { return device_ != 0; }
  // The resampler's figures as the device closed (tests), and the backlog it aimed at.
  const ResamplerStats& LastStats() const { return lastStats_; }
  double TargetBacklog() const { return targetBacklog_; }

 private:
  static void Feed(void* self, unsigned char* stream, int length);
  const char* Open();
  void Stop();

  Session* session_ = nullptr;  // while started: whether it is seeking or paused
  unsigned device_ = 0;          // SDL's device id; 0 = none
  std::unique_ptr<CardResampler> resampler_;
  std::atomic<bool> muted_{false};
  std::atomic<int> volume_{100};  // percent
  ResamplerStats lastStats_;      // copied when the device closes
  double targetBacklog_ = 0;
};
