// Tables built at launch and shared by the title and the greetings scene.
#include <cmath>

#include <cstring>

#include "platform/runtime.h"
#include "scenes/scenes.h"

SinCosTables sinCosTables;

void ResetSinCosTables() { std::memset(&sinCosTables, 0, sizeof sinCosTables); }

void BuildSinCosTables() {
  for (int i = 0; i < 256; ++i) {
    const double angle = 3.14159265358979323846 * 2 / 256 * i;  // formed in double precision
    sinTab[i] = static_cast<uint8_t>(RoundNearest((Sine(angle) + 1) * 127));
    cosTab[i] = static_cast<uint8_t>(RoundNearest((Cosine(angle) + 1) * 127));
  }
}
