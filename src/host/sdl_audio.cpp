// SDL2 audio for the window host: the card's 8547 Hz unsigned 8-bit stream goes to the
// device as it is, SDL converting rate and format. The callback runs on SDL's audio thread
// and reads the stream a little behind the machine's own time, so that every sample it
// plays is final. It knows nothing of the show.
#include "host/sdl_audio.h"

#include <SDL.h>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "pc/pc_host.h"

namespace {
constexpr int deviceSamples = 128;                 // a callback asks for 15 ms
constexpr int64_t wantedLag = 2 * deviceSamples;   // final slots kept ahead of the device
constexpr int64_t lostLag = wantedLag + 8 * deviceSamples;

SDL_AudioDeviceID device = 0;
uint64_t nextSlot = 0;  // next stream slot the device plays
bool synced = false;
uint8_t slots[4096] = {128};  // slots of one callback; [0] holds the last one played

// The device plays the stream about wantedLag slots behind the machine. Small drift between
// the device's clock and the machine's is taken up one slot per callback (a sample played
// twice or left out); a stall or a start puts the device back at the wanted lag at once.
void Feed(void*, Uint8* stream, int length) {
  const uint64_t finished = SoundCardOutput(0, nullptr, 0);
  int64_t lag = static_cast<int64_t>(finished - nextSlot);
  if (!synced || finished < nextSlot || lag > lostLag) {
    nextSlot = finished > static_cast<uint64_t>(wantedLag) ? finished - wantedLag : 0;
    lag = static_cast<int64_t>(finished - nextSlot);
    synced = true;
  }
  int64_t take = length + (lag > wantedLag + deviceSamples / 2) - (lag < wantedLag - deviceSamples / 2);
  if (take > lag) take = lag;  // never play a slot that is not final yet
  if (take > static_cast<int64_t>(sizeof slots)) take = sizeof slots;
  if (take <= 0) {
    SDL_memset(stream, slots[0], static_cast<size_t>(length));  // hold the last sample
    return;
  }
  SoundCardOutput(nextSlot, slots, static_cast<uint32_t>(take));
  for (int i = 0; i < length; ++i) stream[i] = slots[static_cast<int64_t>(i) * take / length];
  nextSlot += static_cast<uint64_t>(take);
  slots[0] = slots[take - 1];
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
  slots[0] = 128;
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
}  // namespace

void SdlAudioSink::Started(Session&) {
  std::string error;
  if (!StartSdlAudio(error)) std::fprintf(stderr, "tavo: %s\n", error.c_str());
}

void SdlAudioSink::Finished(Session&) { StopSdlAudio(); }
