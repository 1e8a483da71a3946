// The card resampler against simulated device clocks (slow, exact, fast, and as fast as SDL's
// disk back end runs): the rate follows the machine clock, every card sample is played once,
// the pitch heard on the device's own clock is the card's, and pause fades without a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "host/window/sdl_resampler.h"

namespace {
constexpr double cardRate = 8547;
constexpr int deviceRate = 48000, deviceBuffer = 512;
constexpr double toneHz = 440;

// The card's stream: a tone, as the machine makes it, sample k final at k / cardRate seconds.
struct Card {
  std::vector<uint8_t> samples;
  uint64_t readUpTo = 0;  // one past the last slot read
  uint64_t gaps = 0;      // reads not starting where the previous one ended
  explicit Card(double seconds) {
    samples.resize(static_cast<size_t>(seconds * cardRate));
    for (size_t k = 0; k < samples.size(); ++k)
      samples[k] = static_cast<uint8_t>(std::lround(128 + 100 * std::sin(2 * M_PI * toneHz * static_cast<double>(k) / cardRate)));
  }
  CardReader Reader() {
    return [this](uint64_t first, uint8_t* out, uint32_t count) {
      if (readUpTo != 0 && first != readUpTo) ++gaps;
      for (uint32_t i = 0; i < count; ++i) out[i] = samples.at(first + i);
      readUpTo = first + count;
    };
  }
};

struct Playback {
  std::vector<float> out;          // every device sample
  std::vector<double> correction;  // after each buffer
  ResamplerStats stats;
  uint64_t gaps = 0;
};

// A device whose clock runs `speed` times the machine's asks for buffers for `seconds` of
// machine time, opened a second after the machine started; quiet from pauseFrom for pauseFor
// seconds (the machine stands still then).
Playback Simulate(double speed, double seconds, double pauseFrom = -1, double pauseFor = 0) {
  Card card(seconds + 2);
  CardResampler resampler(cardRate, deviceRate, deviceBuffer);
  Playback run;
  const double period = deviceBuffer / (deviceRate * speed);
  std::vector<float> buffer(deviceBuffer);
  double machine = 0;
  for (double wall = 0; machine < seconds; wall += period) {
    const bool paused = pauseFrom >= 0 && wall >= pauseFrom && wall < pauseFrom + pauseFor;
    machine = wall - (pauseFrom >= 0 && wall >= pauseFrom ? std::min(wall - pauseFrom, pauseFor) : 0);
    const auto finished = static_cast<uint64_t>((1 + machine) * cardRate);
    resampler.Fill(buffer.data(), deviceBuffer, finished, paused, card.Reader());
    run.out.insert(run.out.end(), buffer.begin(), buffer.end());
    run.correction.push_back(resampler.Stats().correction);
  }
  run.stats = resampler.Stats();
  run.gaps = card.gaps;
  return run;
}

// The tone's frequency over out[from, to) in cycles per device sample, from rising zero crossings.
double MeasuredCycles(const std::vector<float>& out, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (!(out[i - 1] < 0 && out[i] >= 0)) continue;
    const double at = static_cast<double>(i - 1) + out[i - 1] / (out[i - 1] - out[i]);
    if (first < 0) first = at;
    else ++crossings;
    last = at;
  }
  return crossings > 0 ? crossings / (last - first) : 0;
}

float LargestStep(const std::vector<float>& out, size_t from, size_t to) {
  float largest = 0;
  for (size_t i = from + 1; i < to; ++i) largest = std::max(largest, std::fabs(out[i] - out[i - 1]));
  return largest;
}
}  // namespace

TEST(CardResampler, FollowsTheMachineClockWithoutRepeatingOrDroppingASample) {
  // Speeds as device clocks drift, and as SDL's disk back end sleeps (whole milliseconds
  // short of each 10.7 ms buffer: 7% fast).
  for (const double speed : {0.95, 0.99, 1.0, 1.01, 1.05, 10.6667 / 10.0}) {
    const Playback run = Simulate(speed, 40);
    const double expected = 1 / speed - 1;  // card samples taken per device sample, relative
    const size_t settledBuffers = run.correction.size() / 2;  // the last 20 s
    double low = 1, high = -1;
    for (size_t i = settledBuffers; i < run.correction.size(); ++i)
      low = std::min(low, run.correction[i]), high = std::max(high, run.correction[i]);
    EXPECT_EQ(run.stats.resyncs, 1u) << speed;  // the start only: never a jump in the stream
    EXPECT_EQ(run.gaps, 0u) << speed;           // every card sample read once, in order
    EXPECT_EQ(run.stats.starved, 0u) << speed;
    EXPECT_NEAR(low, expected, 0.002) << speed;
    EXPECT_NEAR(high, expected, 0.002) << speed;
    // The tone at the device's own clock is the card's 440 Hz.
    const size_t end = run.out.size(), from = end - static_cast<size_t>(10 * deviceRate);
    const double heardHz = MeasuredCycles(run.out, from, end) * deviceRate * speed;
    EXPECT_NEAR(heardHz / toneHz, 1.0, 0.002) << speed;
    EXPECT_LT(LargestStep(run.out, deviceRate, end), 0.06f) << speed;  // the tone's own steepest is 0.045
    std::printf("device %.4fx: correction %+.4f (wanted %+.4f, settled within %.5f), heard %.2f Hz, "
                "%llu card samples for %llu device samples\n",
                speed, high, expected, high - low, heardHz, static_cast<unsigned long long>(run.stats.consumed),
                static_cast<unsigned long long>(run.stats.produced));
  }
}

// SDL's disk back end on a busy machine, simulated: each 10 ms buffer takes its delay plus
// up to 2 ms of oversleep, and every 3 s the machine stalls for 60 ms (its card samples come
// late, then all at once). The stream is never restarted or read twice, starving is bounded by
// the stalls themselves, and the rate settles on the device's mean pace between them.
TEST(CardResampler, FollowsAJitteryDeviceThroughMachineStalls) {
  for (const double delayMs : {10.0, 8.5}) {  // with the oversleep 10% slow, 5% fast
    Card card(62);
    CardResampler resampler(cardRate, deviceRate, 480);
    std::vector<float> buffer(480);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> oversleep(0, 2e-3);
    double wall = 0, corrections = 0;
    int settled = 0;
    uint64_t finished = 0;
    while (wall < 60) {
      const bool stalled = std::fmod(wall, 3.0) > 2.94;
      if (!stalled) finished = static_cast<uint64_t>((1 + wall) * cardRate);
      resampler.Fill(buffer.data(), 480, finished, false, card.Reader());
      wall += delayMs * 1e-3 + oversleep(random);
      if (wall > 30) corrections += resampler.Stats().correction, ++settled;
    }
    const ResamplerStats& stats = resampler.Stats();
    // 480 samples are 10 ms of the device's; what it played while starved, the card's stream
    // has still to be caught up on in the time that is left.
    const double asked = static_cast<double>(stats.produced + stats.starved);
    const double pace = (delayMs + 1.0) / 10.0 * asked / static_cast<double>(stats.produced) - 1;
    EXPECT_EQ(stats.resyncs, 1u) << delayMs;
    EXPECT_EQ(card.gaps, 0u) << delayMs;
    EXPECT_LT(stats.starved, 20u * 0.06 * deviceRate) << delayMs;  // at most the twenty stalls
    EXPECT_NEAR(corrections / settled, pace, 0.003) << delayMs;
    std::printf("disk-like device, %.1f ms a buffer plus up to 2: mean correction %+.4f (pace %+.4f), %llu starved\n",
                delayMs, corrections / settled, pace, static_cast<unsigned long long>(stats.starved));
  }
}

TEST(CardResampler, PauseFadesOutAndResumesWhereItStopped) {
  const Playback run = Simulate(1.0, 20, 10, 1.5);
  EXPECT_EQ(run.stats.resyncs, 1u);
  EXPECT_EQ(run.gaps, 0u);
  const auto pauseAt = static_cast<size_t>(10 * deviceRate);
  EXPECT_LT(LargestStep(run.out, deviceRate, run.out.size()), 0.06f);  // no click either way
  // Silent from 10 ms (the fade) plus one buffer after the pause until it ends.
  float loudest = 0;
  for (size_t i = pauseAt + 2 * deviceBuffer + deviceRate / 100; i < pauseAt + deviceRate * 3 / 2; ++i)
    loudest = std::max(loudest, std::fabs(run.out[i]));
  EXPECT_EQ(loudest, 0.0f);
  const double cycles = MeasuredCycles(run.out, pauseAt + 2 * deviceRate, pauseAt + 5 * deviceRate);
  EXPECT_NEAR(cycles * deviceRate / toneHz, 1.0, 0.003);
}

TEST(CardResampler, VolumeScalesTheOutputByARamp) {
  Card card(3);
  CardResampler resampler(cardRate, deviceRate, deviceBuffer);
  std::vector<float> out(deviceBuffer), all;
  for (int n = 0; n < 200; ++n) {
    if (n == 120) resampler.SetVolume(0.25f);
    const auto finished = static_cast<uint64_t>((n + 1) * deviceBuffer * cardRate / deviceRate);
    resampler.Fill(out.data(), deviceBuffer, finished, false, card.Reader());
    all.insert(all.end(), out.begin(), out.end());
  }
  float before = 0, after = 0;
  for (size_t i = 100 * deviceBuffer; i < 120 * deviceBuffer; ++i) before = std::max(before, std::fabs(all[i]));
  for (size_t i = 130 * deviceBuffer; i < all.size(); ++i) after = std::max(after, std::fabs(all[i]));
  EXPECT_NEAR(before, 100.0f / 128, 0.02f);
  EXPECT_NEAR(after, 0.25f * 100.0f / 128, 0.01f);
  EXPECT_LT(LargestStep(all, deviceBuffer, all.size()), 0.06f);
}
