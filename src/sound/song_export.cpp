// The prerendered song as a file: the pattern buffers in order-list order, as the card plays
// them (without the few milliseconds of silence before each refill), in a PCM WAV file.
// For the port's asset export; the show itself writes no files.
#include <cstdio>

#include "sound/song.h"
#include "sound/sound.h"

namespace {
void Put16(uint8_t* at, uint32_t v) { at[0] = static_cast<uint8_t>(v), at[1] = static_cast<uint8_t>(v >> 8); }
void Put32(uint8_t* at, uint32_t v) { Put16(at, v & 0xFFFF), Put16(at + 2, v >> 16); }
}  // namespace

bool WriteSongWav(const std::string& path, std::string& error) {
  const uint32_t dataBytes = uint32_t{orderLength} * patternSamples;
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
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
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write '" + path + "'";
    return false;
  }
  bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
  for (int k = 0; ok && k < orderLength; ++k)
    ok = std::fwrite(patternBuffers[orderList[k]], patternSamples, 1, file) == 1;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) error = "failed writing '" + path + "'";
  return ok;
}
