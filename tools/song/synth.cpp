// Synthesises the five samples from the readable instrument sheet: looped additive tones,
// decaying plucks and drums. Time runs at 4096 sample bytes a second (the rate at period 856).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "song_tool.h"

namespace {

constexpr double bytesPerSecond = 4096.0;
constexpr double twoPi = 6.283185307179586476925;

using Params = std::map<std::string, std::vector<double>>;

// The fallback covers a missing key and a list too short for index, so "tremolo 0.3" alone gives
// depth 0.3 while the beats at index 1 take their default.
double Get(const Params& p, const std::string& key, size_t index, double fallback) {
  auto it = p.find(key);
  return it != p.end() && index < it->second.size() ? it->second[index] : fallback;
}

std::vector<double> List(const Params& p, const std::string& key) {
  auto it = p.find(key);
  return it != p.end() ? it->second : std::vector<double>{};
}

// Whole cycles over the loop for every voice and partial, so the loop joins seamlessly.
// Odd partials start rising and even ones falling: the sample starts (and rejoins) on the
// wave's gentle zero crossing, not on the steep edge where all sines would rise together.
std::vector<double> Tone(const Params& p, int length) {
  std::vector<double> cycles = List(p, "cycles"), partials = List(p, "partials");
  std::vector<double> weights = List(p, "weights");
  // Voices without a weight count fully and surplus weights are dropped, which keeps weights[v] in
  // range for each entry of cycles.
  weights.resize(cycles.size(), 1.0);
  double depth = Get(p, "tremolo", 0, 0.0), beats = Get(p, "tremolo", 1, 0.0);
  std::vector<double> x(length, 0.0);
  for (int i = 0; i < length; ++i) {
    double s = 0.0;
    for (size_t v = 0; v < cycles.size(); ++v)
      for (size_t h = 0; h < partials.size(); ++h)
        s += (h % 2 == 0 ? 1.0 : -1.0) * weights[v] * partials[h] *
             std::sin(twoPi * static_cast<double>(h + 1) * cycles[v] * i / length);
    // Tremolo gain runs between 1 and 1 - depth and starts at 1. Beats must be a whole number,
    // like cycles, or the gain would jump where the loop rejoins.
    x[i] = s * (1.0 - depth * 0.5 * (1.0 - std::cos(twoPi * beats * i / length)));
  }
  return x;
}

// A plucked string: harmonic partials, each decaying faster the higher it is.
std::vector<double> Pluck(const Params& p, int length) {
  double hz = Get(p, "hz", 0, 261.0), decay = Get(p, "decay", 0, 0.3);
  double damping = Get(p, "damping", 0, 0.5), attack = Get(p, "attack", 0, 0.002);
  std::vector<double> partials = List(p, "partials");
  std::vector<double> x(length, 0.0);
  for (int i = 0; i < length; ++i) {
    double t = i / bytesPerSecond, s = 0.0;
    for (size_t h = 0; h < partials.size(); ++h) {
      double harmonic = static_cast<double>(h + 1);
      // The exponent divides decay by 1 + damping * (harmonic - 1): with damping 0.5 the third
      // partial dies twice as fast as the first.
      s += partials[h] * std::exp(-t * (1.0 + damping * (harmonic - 1.0)) / decay) *
           std::sin(twoPi * harmonic * hz * t);
    }
    // Linear ramp from silence, against a click at the start; the default 0.002 s spans about 8
    // samples.
    x[i] = s * std::min(1.0, t / attack);
  }
  return x;
}

// A drum: a sine swept down from hz[0] to hz[1], plus filtered noise.
std::vector<double> Drum(const Params& p, int length) {
  double f0 = Get(p, "hz", 0, 150.0), f1 = Get(p, "hz", 1, 50.0), sweep = Get(p, "sweep", 0, 0.03);
  double decay = Get(p, "decay", 0, 0.2), tone = Get(p, "tone", 0, 1.0);
  double noise = Get(p, "noise", 0, 0.0), noiseDecay = Get(p, "noisedecay", 0, 0.1);
  double lowpass = Get(p, "lowpass", 0, 2000.0), highpass = Get(p, "highpass", 0, 0.0);
  uint32_t seed = static_cast<uint32_t>(Get(p, "seed", 0, 1.0));
  // One-pole filter coefficients. a is the share of each new noise value let through: the default
  // 2000 Hz gives about 0.95, hardly any smoothing, and lower cutoffs give less.
  double a = 1.0 - std::exp(-twoPi * lowpass / bytesPerSecond);
  double b = std::exp(-twoPi * highpass / bytesPerSecond);
  double phase = 0.0, low = 0.0, slow = 0.0;
  std::vector<double> x(length, 0.0);
  for (int i = 0; i < length; ++i) {
    double t = i / bytesPerSecond;
    // Unsigned wraparound is part of this generator, and the same seed repeats the same noise, so
    // rebuilding gives the same drum.
    seed = seed * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random ones in such a generator, and maps the other 24 to -1
    // up to just below 1.
    double white = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    low += a * (white - low);
    // slow follows the lower frequencies of low, so subtracting it leaves the high ones.
    slow = b * slow + (1.0 - b) * low;
    double n = highpass > 0.0 ? low - slow : low;
    x[i] = tone * std::exp(-t / decay) * std::sin(phase) + noise * std::exp(-t / noiseDecay) * n;
    // Phase is accumulated rather than computed as frequency times t, so the wave stays continuous
    // while the pitch falls. With the defaults it starts at 150 Hz and is near 87 Hz after 0.03 s.
    phase += twoPi * (f1 + (f0 - f1) * std::exp(-t / sweep)) / bytesPerSecond;
  }
  return x;
}

// A short linear fade at the end of a one-shot, so the last byte meets silence.
void FadeTail(std::vector<double>& x, double seconds) {
  // The default 0.01 s gives 40 samples. The cap at x.size() keeps the index below from running
  // past the front of a short sample.
  int n = std::min<int>(static_cast<int>(seconds * bytesPerSecond), static_cast<int>(x.size()));
  for (int k = 0; k < n; ++k) x[x.size() - 1 - k] *= static_cast<double>(k) / n;
}

// Scales the loudest point to peak, so only the ratios between partials, weights or tone and noise
// matter, not their absolute size. An all-zero input stays silent instead of dividing by zero, and
// the clamp keeps a peak above 127 from overflowing the cast.
std::vector<int8_t> Quantise(const std::vector<double>& x, double peak) {
  double top = 0.0;
  for (double v : x) top = std::max(top, std::fabs(v));
  std::vector<int8_t> out(x.size(), 0);
  for (size_t i = 0; i < x.size(); ++i) {
    double v = top > 0.0 ? std::nearbyint(x[i] * peak / top) : 0.0;
    out[i] = static_cast<int8_t>(std::clamp(v, -127.0, 127.0));
  }
  return out;
}

// The caller must set length and loopLength first. On failure why is filled and ins.data is left
// as it was.
bool Build(const std::string& kind, const Params& p, SongInstrument& ins, std::string& why) {
  std::vector<double> x;
  if (kind == "tone") {
    // Tone fits its cycles to the full length, so a shorter loop would cut the waves mid-cycle.
    if (ins.loopLength != ins.length) {
      why = "a tone loops over its whole length";
      return false;
    }
    x = Tone(p, ins.length);
  } else if (kind == "pluck" || kind == "drum") {
    x = kind == "pluck" ? Pluck(p, ins.length) : Drum(p, ins.length);
    FadeTail(x, Get(p, "fade", 0, 0.01));
  } else {
    why = "kind is tone, pluck or drum";
    return false;
  }
  ins.data = Quantise(x, Get(p, "peak", 0, 100.0));
  return true;
}

}  // namespace

bool ReadInstruments(const std::string& path, Song& song, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = path + ": cannot read";
    return false;
  }
  // current is 0 outside a block. openedAt lets errors found only at 'end' point to the line that
  // opened the block.
  int current = 0, lineNo = 0, openedAt = 0;
  std::string kind;
  Params params;
  std::string line;
  while (std::getline(file, line)) {
    ++lineNo;
    StripComment(line);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    std::string where = path + ":" + std::to_string(lineNo) + ": ";
    if (key == "instrument") {
      if (current != 0 || !(words >> current) || current < 1 || current > songSlots) {
        error = where + "'instrument N' (1..5) after 'end'";
        return false;
      }
      // Without this, settings of the previous instrument would carry over where this one relies
      // on defaults.
      params.clear();
      kind.clear();
      openedAt = lineNo;
    } else if (current == 0) {
      error = where + "expected 'instrument N'";
      return false;
    } else if (key == "end") {
      SongInstrument& ins = song.instruments[current];
      ins.length = static_cast<int>(Get(params, "length", 0, 0.0));
      ins.loopLength = static_cast<int>(Get(params, "loop", 0, 0.0));
      std::string why;
      // A missing length reads as 0 and is refused here. The upper bound also protects
      // SampleBytes, which copies data into fixed slots without checking its size.
      if (ins.length < 2 || ins.length > songSlotBytes || ins.loopLength > ins.length) {
        error = path + ":" + std::to_string(openedAt) + ": length 2..3260 and loop <= length";
        return false;
      }
      if (!Build(kind, params, ins, why)) {
        error = path + ":" + std::to_string(openedAt) + ": " + why;
        return false;
      }
      current = 0;
    } else if (key == "kind") {
      // Not checked until 'end', where Build refuses an unknown or absent kind.
      words >> kind;
    } else {
      double v;
      // A repeated key replaces the earlier values rather than adding to them.
      std::vector<double>& values = params[key];
      values.clear();
      while (words >> v) values.push_back(v);
      if (values.empty()) {
        error = where + key + " needs numbers";
        return false;
      }
    }
  }
  if (current != 0) {
    error = path + ": instrument " + std::to_string(current) + " has no 'end'";
    return false;
  }
  return true;
}
