// The prerendered song as a file: the pattern buffers in order-list order, as the card plays
// them (without the few milliseconds of silence before each refill), as a PCM WAV file's bytes.
// For the port's asset export; the show itself writes no files.
#include <algorithm>

#include "sound/song.h"
#include "sound/sound.h"

namespace {
void Put16(uint8_t* at, uint32_t v) { at[0] = static_cast<uint8_t>(v), at[1] = static_cast<uint8_t>(v >> 8); }
void Put32(uint8_t* at, uint32_t v) { Put16(at, v & 0xFFFF), Put16(at + 2, v >> 16); }
}  // namespace

std::vector<uint8_t> SongWavBytes() {
  const uint32_t dataBytes = uint32_t{orderLength} * patternSamples;
  std::vector<uint8_t> file(44 + dataBytes);
  uint8_t* header = file.data();
  const char tags[] = "RIFF....WAVEfmt ";
  for (int i = 0; i < 16; ++i) header[i] = static_cast<uint8_t>(tags[i]);
  Put32(header + 4, 36 + dataBytes);
  Put32(header + 16, 16);     // format chunk size
  Put16(header + 20, 1);      // PCM
  Put16(header + 22, 1);      // mono
  Put32(header + 24, songWavRate);
  Put32(header + 28, songWavRate);  // bytes a second
  Put16(header + 32, 1);      // bytes a frame
  Put16(header + 34, 8);      // bits a sample, unsigned
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  Put32(header + 40, dataBytes);
  for (int k = 0; k < orderLength; ++k)
    std::copy_n(patternBuffers[orderList[k]], patternSamples, file.begin() + 44 + k * patternSamples);
  return file;
}
