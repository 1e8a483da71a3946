// The window's sound path from the card to the device: a band-limited variable-ratio resampler
// (libsamplerate) whose ratio follows the machine clock. Its input is the card's stream read a
// little behind the machine; the backlog of unread samples is held near a target by small
// ratio changes, so every card sample is played once, none twice. Volume, mute and quiet
// (pause, seek) are gain ramps, never steps. It knows nothing of SDL or of the show.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct SRC_STATE_tag;

// Reads count finished card samples from slot first (unsigned 8-bit).
using CardReader = std::function<void(uint64_t first, uint8_t* out, uint32_t count)>;

struct ResamplerStats {
  uint64_t consumed = 0;   // card samples taken into the resampler
  uint64_t produced = 0;   // device samples made
  uint64_t resyncs = 0;    // restarts at the target backlog (start, stalls, seeks, replays)
  uint64_t starved = 0;    // device samples made while the card had nothing to give
  double correction = 0;   // last rate correction: card samples taken per device sample / nominal - 1
  double backlog = 0;      // card samples unplayed, low-passed, at the last buffer; kept near the target
};

class CardResampler {
 public:
  CardResampler(double inputRate, int deviceRate, int deviceBuffer);
  ~CardResampler();
  CardResampler(const CardResampler&) = delete;
  CardResampler& operator=(const CardResampler&) = delete;

  // One device buffer: finished is the number of card samples final now; quiet fades the
  // sound out and holds the stream where it is (pause, seek).
  void Fill(float* out, int frames, uint64_t finished, bool quiet, const CardReader& read);
  void SetVolume(float gain) { volume_ = gain; }  // 0..1, faded to
  const ResamplerStats& Stats() const { return stats_; }
  double TargetBacklog() const { return targetBacklog_; }
  double Backlog(uint64_t finished) const;  // card samples not yet played

 private:
  void Resync(uint64_t finished);
  void ControlRate(uint64_t finished, int frames);
  void Produce(float* out, int frames, uint64_t finished, const CardReader& read);
  void ApplyGain(float* out, int frames, float target);

  double inputRate_;          // card samples a second
  int deviceRate_;            // device samples a second
  double nominal_;            // device samples per card sample at the nominal rates
  double targetBacklog_;      // card samples kept unread: about two device buffers' worth
  double lostBacklog_;        // beyond this (or below 0) the stream restarts at the target
  SRC_STATE_tag* state_ = nullptr;
  bool synced_ = false;       // nextSlot_ follows the stream
  uint64_t nextSlot_ = 0;     // next card slot read into pending_
  std::vector<float> pending_;  // read from the card, not yet taken by the resampler
  std::vector<uint8_t> raw_;  // one read's unsigned samples
  double smoothed_ = 0;       // backlog, low-passed over about a second
  double integral_ = 0;       // the slow part of the correction
  uint64_t syncedAt_ = 0;     // finished at the last resync
  uint64_t playedSince_ = 0;  // device samples asked for since then (not while quiet)
  bool estimated_ = false;    // integral_ was set from the measured device clock
  double correction_ = 0;     // current relative rate correction, within +-maxCorrection
  float last_ = 0;            // the last sample made, before the gain (held while quiet)
  float gain_ = 0;            // applied gain, ramping to the wanted one
  float volume_ = 1;
  float rampStep_;            // gain change per device sample: silence to full in 10 ms
  ResamplerStats stats_;
};
