// The card-to-device resampler: libsamplerate's band-limited sinc converter, its ratio set by
// a PI loop on the backlog of unread card samples (the device clock against the machine's).
#include "host/window/sdl_resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double maxCorrection = 0.15;  // devices off by more than 15% are not followed, only bounded
// The loop: natural frequency 0.5 rad/s, damping 0.8, on backlog errors in seconds.
constexpr double proportional = 0.8;     // per second of backlog error
constexpr double integralGain = 0.25;    // per second of error, per second
constexpr double smoothingSeconds = 1.0;
constexpr double maxStepPerSecond = 1.0;  // how fast the correction itself may move
}  // namespace

CardResampler::CardResampler(double inputRate, int deviceRate, int deviceBuffer)
    : inputRate_(inputRate),
      deviceRate_(deviceRate),
      nominal_(deviceRate / inputRate),
      targetBacklog_(std::max(2.0 * deviceBuffer / (deviceRate / inputRate), 0.05 * inputRate)),
      lostBacklog_(targetBacklog_ + 2 * inputRate),
      rampStep_(static_cast<float>(1.0 / (0.01 * deviceRate))) {
  int error = 0;
  state_ = src_new(SRC_SINC_FASTEST, 1, &error);
}

CardResampler::~CardResampler() {
  if (state_) src_delete(state_);
}

double CardResampler::Backlog(uint64_t finished) const {
  return static_cast<double>(static_cast<int64_t>(finished - nextSlot_)) + static_cast<double>(pending_.size());
}

void CardResampler::Resync(uint64_t finished) {
  const auto target = static_cast<uint64_t>(targetBacklog_);
  nextSlot_ = finished > target ? finished - target : 0;
  pending_.clear();
  if (state_) src_reset(state_);
  smoothed_ = Backlog(finished);
  syncedAt_ = finished;
  playedSince_ = 0;
  estimated_ = false;
  synced_ = true;
  ++stats_.resyncs;
}

// Each buffer: the backlog low-passed, the correction moved toward what the loop asks, at a
// bounded pace. More backlog than wanted: the device is slow, take the card's samples faster.
void CardResampler::ControlRate(uint64_t finished, int frames) {
  const double dt = static_cast<double>(frames) / deviceRate_;
  smoothed_ += std::min(1.0, dt / smoothingSeconds) * (Backlog(finished) - smoothed_);
  const double error = (smoothed_ - targetBacklog_) / inputRate_;
  playedSince_ += static_cast<uint64_t>(frames);
  if (!estimated_ && playedSince_ >= static_cast<uint64_t>(deviceRate_ / 2)) {
    // Half a second in, the device clock against the machine's, measured: the loop starts
    // from there rather than from nothing, so a fast device never drains the backlog.
    const double cardPerDevice = static_cast<double>(finished - syncedAt_) / static_cast<double>(playedSince_);
    integral_ = std::clamp(cardPerDevice * nominal_ - 1, -maxCorrection, maxCorrection);
    estimated_ = true;
  }
  integral_ = std::clamp(integral_ + integralGain * error * dt, -maxCorrection, maxCorrection);
  const double wanted = std::clamp(proportional * error + integral_, -maxCorrection, maxCorrection);
  const double step = maxStepPerSecond * dt;
  correction_ = std::clamp(wanted, correction_ - step, correction_ + step);
  stats_.correction = correction_;
  stats_.backlog = smoothed_;
}

// Device samples from the card's: the converter's own input buffered in pending_, topped up
// from the stream as far as it is final.
void CardResampler::Produce(float* out, int frames, uint64_t finished, const CardReader& read) {
  const double ratio = nominal_ / (1 + correction_);
  int made = 0;
  while (made < frames && state_) {
    const auto want = static_cast<size_t>((frames - made) / ratio) + 64;
    const auto available = static_cast<uint64_t>(std::max<int64_t>(0, static_cast<int64_t>(finished - nextSlot_)));
    if (pending_.size() < want && available > 0) {
      const auto count = static_cast<uint32_t>(std::min<uint64_t>(want - pending_.size(), available));
      raw_.resize(count);
      read(nextSlot_, raw_.data(), count);
      nextSlot_ += count;
      for (uint8_t v : raw_) pending_.push_back((static_cast<float>(v) - 128.0f) / 128.0f);
    }
    SRC_DATA data{};
    data.data_in = pending_.data();
    data.input_frames = static_cast<long>(pending_.size());
    data.data_out = out + made;
    data.output_frames = frames - made;
    data.src_ratio = ratio;
    if (src_process(state_, &data) != 0) break;
    pending_.erase(pending_.begin(), pending_.begin() + data.input_frames_used);
    stats_.consumed += static_cast<uint64_t>(data.input_frames_used);
    made += static_cast<int>(data.output_frames_gen);
    if (data.output_frames_gen == 0 && (available == 0 || data.input_frames_used == 0)) break;  // nothing more yet
  }
  if (made > 0) last_ = out[made - 1];
  stats_.produced += static_cast<uint64_t>(made);
  if (made == frames) return;
  stats_.starved += static_cast<uint64_t>(frames - made);
  std::fill(out + made, out + frames, last_);  // held, and faded out below
}

void CardResampler::Fill(float* out, int frames, uint64_t finished, bool quiet, const CardReader& read) {
  if (quiet) {
    std::fill(out, out + frames, last_);
    ApplyGain(out, frames, 0);
    return;
  }
  const double backlog = Backlog(finished);
  if (!synced_ || backlog < 0 || backlog > lostBacklog_) {  // a start, or a jump in the stream
    std::fill(out, out + frames, last_);
    ApplyGain(out, frames, 0);  // what played fades out; the stream restarts once silent
    if (gain_ == 0) Resync(finished), last_ = 0;
    return;
  }
  ControlRate(finished, frames);
  const uint64_t starvedBefore = stats_.starved;
  Produce(out, frames, finished, read);
  ApplyGain(out, frames, stats_.starved != starvedBefore ? 0 : volume_);
}

void CardResampler::ApplyGain(float* out, int frames, float target) {
  for (int i = 0; i < frames; ++i) {
    if (gain_ < target) gain_ = std::min(target, gain_ + rampStep_);
    else if (gain_ > target) gain_ = std::max(target, gain_ - rampStep_);
    out[i] *= gain_;
  }
}
