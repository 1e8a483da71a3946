// --fingerprint: XXH3-128 over what a viewer would get, so one line pins a whole run: at each
// presentation the 256000 screen indices, the 768 DAC bytes and the card's output samples
// finished since the previous presentation. Frames of start-up count for the show only.
#include "host/session/fingerprint.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

// GCC 12 warns inside its own AVX-512 intrinsics, which xxHash's widest path uses
// (-march=native on such a CPU): a false "may be used uninitialized" from those headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define XXH_INLINE_ALL
#include <xxhash.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "host/session/show_link.h"
#include "pc/pc_host.h"

namespace {
struct Fingerprint {
  std::vector<XXH3_state_t> scenes;  // by scene, 1..ShowSceneCount(); 0 (start-up) is never reported
  XXH3_state_t show;                 // every presented frame
  uint64_t slotsHashed = 0;          // card output slots already in the hashes
  std::vector<uint8_t> samples;      // the current span's samples
  XXH3_state_t* scene = nullptr;     // the presented frame's scene (while hashing it)
};
Fingerprint fingerprint;

void Update(XXH3_state_t& state, const void* data, size_t size) { XXH3_128bits_update(&state, data, size); }

void HashScreen(const uint8_t* indices, const uint8_t (*dac)[3], void* context) {
  Fingerprint& f = *static_cast<Fingerprint*>(context);
  for (XXH3_state_t* s : {f.scene, &f.show}) {
    Update(*s, indices, screenBytes);
    Update(*s, dac, 256 * 3);
    Update(*s, f.samples.data(), f.samples.size());
  }
}

std::string Hex(XXH3_state_t& state) {
  const XXH128_hash_t h = XXH3_128bits_digest(&state);
  char text[40];
  std::snprintf(text, sizeof text, "%016" PRIx64 "%016" PRIx64, h.high64, h.low64);
  return text;
}
}  // namespace

void FingerprintStart() {
  fingerprint.scenes.resize(static_cast<size_t>(ShowSceneCount()) + 1);
  for (XXH3_state_t& s : fingerprint.scenes) XXH3_128bits_reset(&s);
  XXH3_128bits_reset(&fingerprint.show);
  fingerprint.slotsHashed = 0;
}

void FingerprintPresent() {
  Fingerprint& f = fingerprint;
  const uint64_t finished = SoundCardSlotsAt(PcNow());
  f.samples.resize(static_cast<size_t>(finished > f.slotsHashed ? finished - f.slotsHashed : 0));
  if (!f.samples.empty()) SoundCardOutput(f.slotsHashed, f.samples.data(), static_cast<uint32_t>(f.samples.size()));
  f.slotsHashed = finished > f.slotsHashed ? finished : f.slotsHashed;
  const int scene = ShowSceneNow();
  f.scene = &f.scenes[scene >= 0 && scene <= ShowSceneCount() ? static_cast<size_t>(scene) : 0];
  PcWithScreen(HashScreen, &f);
}

std::string FingerprintLines() {
  std::string lines;
  for (int n = 1; n <= ShowSceneCount(); ++n) lines += "fingerprint: scene " + std::to_string(n) + " " + Hex(fingerprint.scenes[n]) + "\n";
  lines += "fingerprint: show " + Hex(fingerprint.show) + "\n";
  return lines;
}
