// SDL2 audio for the window host: the card's 8547 Hz unsigned 8-bit stream, read a little
// behind the machine's own time so that every sample played is final, resampled to the
// device's own rate in float on SDL's audio thread. It knows nothing of the show.
#include "host/window/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "pc/pc_host.h"

namespace {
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

void ReadCard(uint64_t first, uint8_t* out, uint32_t count) { SoundCardOutput(first, out, count); }
}  // namespace

SdlAudioSink::SdlAudioSink() = default;

SdlAudioSink::~SdlAudioSink() { Stop(); }

void SdlAudioSink::ChangeVolume(int steps) { volume_ = std::clamp(volume_.load() + 10 * steps, 0, 100); }

void SdlAudioSink::Feed(void* self, Uint8* stream, int length) {
  auto& sink = *static_cast<SdlAudioSink*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = length / static_cast<int>(sizeof(float));
  const bool quiet = sink.session_->Seeking() || sink.session_->Time().Paused();
  const uint64_t finished = quiet ? 0 : SoundCardOutput(0, nullptr, 0);
  sink.resampler_->SetVolume(sink.muted_.load() ? 0.0f : static_cast<float>(sink.volume_.load()) / 100.0f);
  sink.resampler_->Fill(out, frames, finished, quiet, ReadCard);
}

void SdlAudioSink::Started(Session& session) {
  session_ = &session;
  const char* reason = Open();
  if (!reason) return;
  PcPlaceSoundCard(0);
  std::fprintf(stderr, "tavo: %s: the show runs without sound\n", reason);
}

// Null, or why there is no sound.
const char* SdlAudioSink::Open() {
  QuietStderr quiet;
  const char* reason = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = "no audio output";
  } else {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 480;  // 10 ms at 48 kHz
    wanted.callback = Feed;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      reason = "no audio device";
    } else {
      resampler_ = std::make_unique<CardResampler>(soundStreamRate, obtained.freq, obtained.samples);
      SDL_PauseAudioDevice(device_, 0);
    }
  }
  return reason;
}

void SdlAudioSink::Finished(Session&) { Stop(); }

void SdlAudioSink::Stop() {
  if (device_ == 0) return;
  QuietStderr quiet;
  SDL_CloseAudioDevice(device_);  // the callback has returned for good
  device_ = 0;
  lastStats_ = resampler_->Stats();
  targetBacklog_ = resampler_->TargetBacklog();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  resampler_.reset();
}
