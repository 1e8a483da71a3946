// SDL2 audio for the window host: the card's 8547 Hz unsigned 8-bit stream goes to the
// device as it is, SDL converting rate and format. The callback runs on SDL's audio thread
// and reads the stream a little behind the machine's own time, so that every sample it
// plays is final. It knows nothing of the show.
#include "host/sdl_audio.h"

#include <SDL.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "pc/pc.h"

namespace {
constexpr int deviceSamples = 128;           // a callback asks for 15 ms
constexpr uint64_t wantedLag = 2 * deviceSamples;  // slots kept between the card and the device
constexpr uint64_t maxLag = wantedLag + 4 * deviceSamples;

SDL_AudioDeviceID device = 0;
uint64_t nextSlot = 0;  // next stream slot the device plays
bool synced = false;

// The stream lags the machine by about wantedLag slots. Too close (the device ran ahead of
// the machine's clock) or too far (a stall): start again at that lag, skipping or repeating
// a few milliseconds rather than drifting.
void Feed(void*, Uint8* stream, int length) {
  const uint64_t finished = SoundCardOutput(0, nullptr, 0);
  const uint64_t lag = finished >= nextSlot ? finished - nextSlot : 0;
  if (!synced || finished < nextSlot || lag < static_cast<uint64_t>(length) || lag > maxLag) {
    nextSlot = finished > wantedLag ? finished - wantedLag : 0;
    synced = true;
  }
  SoundCardOutput(nextSlot, stream, static_cast<uint32_t>(length));
  nextSlot += static_cast<uint64_t>(length);
}

// The audio back ends print their own complaints on standard error; none of them is ours.
struct QuietStderr {
  int saved = -1;
  QuietStderr() {
    std::fflush(stderr);
    saved = dup(2);
    const int sink = open("/dev/null", O_WRONLY);
    if (sink >= 0) dup2(sink, 2), close(sink);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved >= 0) dup2(saved, 2), close(saved);
  }
};
}  // namespace

bool StartSdlAudio(std::string& error) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = "no audio output: the show runs without sound";
    PcPlaceSoundCard(0);
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(soundStreamRate);
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = deviceSamples;
  wanted.callback = Feed;
  SDL_AudioSpec obtained{};
  synced = false;
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = "no audio device: the show runs without sound";
    PcPlaceSoundCard(0);
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void StopSdlAudio() {
  if (device == 0) return;
  QuietStderr quiet;
  SDL_CloseAudioDevice(device);
  device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
