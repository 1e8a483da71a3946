// The capture's sound encoder: one ffmpeg from the first slot to the end, fed without
// blocking; a stopped capture's sound encoded again, cut.
#include "host/capture/capture_sound.h"

#include <unistd.h>

#include <algorithm>

#include "host/capture/capture_signals.h"
#include "platform/runtime.h"

// KeepUpTo gathers the card's output in samples_, and Feed passes on what the encoder's pipe
// accepts, with sent_ marking how far it got. Begin comes before FirstSlot, which needs the frame
// rate, and FirstSlot before KeepUpTo, which counts from sampleBase_. Sent samples are kept, which
// lets Restart encode them again from the start.
void CaptureSound::Begin(const CaptureSettings& settings, const std::string& ffmpeg) {
  settings_ = settings, ffmpeg_ = ffmpeg;
  Start();
}

void CaptureSound::FirstSlot(uint64_t slot) {
  firstSlot_ = slot;
  sampleBase_ = CaptureSamplesBefore(slot, settings_.fps);
}

void CaptureSound::Start() {
  // A failed start is only noted in startFailure_; Finish reports it.
  if (!OpenMemoryTemp("tavo-sound", file_, startFailure_)) return;
  encoder_.wakeFd = CaptureWakeFd();
  encoder_.watchedFd = file_.fd;
  encoder_.abandon = [] { return CaptureAbandoned(); };
  const auto args = SoundArguments(settings_, "pipe:0", DescriptorPath(file_));
  StartFfmpeg(encoder_, ffmpeg_, args, {file_.fd}, true, -1, startFailure_);
}

void CaptureSound::KeepUpTo(uint64_t frames, bool feed) {
  // Computed from the absolute slot each time, not added up per frame, so rounding cannot
  // accumulate. With 1000 samples held and a target of 1735, the 735 from sampleBase_ + 1000 are
  // read.
  const uint64_t target = CaptureSamplesBefore(firstSlot_ + frames, settings_.fps) - sampleBase_;
  if (target <= samples_.size()) return;
  const size_t had = samples_.size();
  samples_.resize(static_cast<size_t>(target));
  SoundCardOutput(sampleBase_ + had, samples_.data() + had, static_cast<uint32_t>(target - had));
  if (feed) Feed();
}

void CaptureSound::Feed() {
  while (encoder_.input >= 0 && sent_ < samples_.size()) {
    const ssize_t n = write(encoder_.input, samples_.data() + sent_, samples_.size() - sent_);
    if (n <= 0) break;  // full (or gone: the end will tell)
    sent_ += static_cast<size_t>(n);
    encoder_.lastProgress = std::chrono::steady_clock::now();
  }
}

// Gives -1 once all is sent, since polling an empty pipe for writing would return at once, again
// and again.
int CaptureSound::PendingInput() const { return sent_ < samples_.size() ? encoder_.input : -1; }

void CaptureSound::Restart(uint64_t frames) {
  KillFfmpeg(encoder_);
  DiscardTemp(file_);
  const uint64_t kept = CaptureSamplesBefore(firstSlot_ + frames, settings_.fps) - sampleBase_;
  // Only ever shortens: 5000 samples cut to 3000 become 3000, while a limit of 8000 leaves 5000.
  samples_.resize(static_cast<size_t>(std::min<uint64_t>(samples_.size(), kept)));
  sent_ = 0;
  startFailure_.clear();
  Start();
}

bool CaptureSound::Finish(std::string& failure) {
  if (!startFailure_.empty() || encoder_.pid < 0) {
    failure = startFailure_.empty() ? "the sound was not encoded" : startFailure_;
    return false;
  }
  const bool fed = WriteToFfmpeg(encoder_, samples_.data() + sent_, samples_.size() - sent_);
  sent_ = samples_.size();
  // Held across FinishFfmpeg so that a failed write is reported with its own reason.
  const std::string reason = encoder_.failure;
  const int status = FinishFfmpeg(encoder_);  // its last words, also when it stopped reading
  if (!fed) encoder_.failure = reason;
  if (!fed || status != 0 || encoder_.complained) failure = "ffmpeg " + FfmpegFailure(encoder_, status) + " (the sound)";
  return failure.empty();
}

// A copy of the pipe's write end left open in a child would keep ffmpeg from seeing the end of its
// input when the parent closes its own.
void CaptureSound::ForgetInChild() {
  for (int* fd : {&encoder_.input, &encoder_.errors, &file_.fd})
    if (*fd >= 0) close(*fd), *fd = -1;
  encoder_.pid = -1;  // the conductor's, not this process's
}

void CaptureSound::Discard() {
  KillFfmpeg(encoder_);
  DiscardTemp(file_);
}
