// Scene 5, the melting picture: after 150 ticks each frame smears the picture background in
// workBufferA to the right, in place. Presentation (ShowImage of workBufferA) is the timeline's.
#include "platform/machine.h"
#include "scenes/scenes.h"

namespace {
// Each pixel becomes the mean of its three neighbours either side in its row; the left ones
// already hold this pass's values. Rows do not interact, so a row-by-row sweep with columns
// left to right gives the same result as sweeping column by column.
void MeltPicture() {
  for (int y = 17; y <= 330; ++y) {
    uint8_t* row = workBufferA + y * screenWidth;
    for (int x = 16; x <= 580; ++x)
      row[x] = static_cast<uint8_t>((row[x - 1] + row[x + 1] + row[x - 2] + row[x + 2] + row[x - 3] + row[x + 3]) / 6);
  }
}
}  // namespace

void DrawScene5Frame() {
  if (sceneClock > 150) MeltPicture();
}
