// Scene 5, the melting picture: after 150 ticks each frame smears the picture background in
// workBufferA to the right, in place. Presentation (ShowImage of workBufferA) is the timeline's.
#include "platform/machine.h"
#include "scenes/scenes.h"

namespace {
// Each pixel becomes the mean of its three neighbours either side in its row; the left ones
// already hold this pass's values. Rows do not interact, so a row-by-row sweep with columns
// left to right gives the same result as sweeping column by column.
// One row's sweep keeps its window of six neighbours in registers; two rows go side by
// side so the two chains of dependent means overlap.
void MeltRowPair(uint8_t* r, uint8_t* s) {
  int32_t r3 = r[13], r2 = r[14], r1 = r[15], r4 = r[17], r5 = r[18], r6 = r[19];
  int32_t s3 = s[13], s2 = s[14], s1 = s[15], s4 = s[17], s5 = s[18], s6 = s[19];
  for (int x = 16; x <= 580; ++x) {
    const int32_t u = ((r2 + r3 + r4 + r5 + r6) + r1) / 6;
    const int32_t v = ((s2 + s3 + s4 + s5 + s6) + s1) / 6;
    r[x] = static_cast<uint8_t>(u);
    s[x] = static_cast<uint8_t>(v);
    r3 = r2, r2 = r1, r1 = u, r4 = r5, r5 = r6, r6 = r[x + 4];
    s3 = s2, s2 = s1, s1 = v, s4 = s5, s5 = s6, s6 = s[x + 4];
  }
}

void MeltPicture() {
  for (int y = 17; y <= 330; y += 2)  // 314 rows: pairs throughout
    MeltRowPair(workBufferA + y * screenWidth, workBufferA + (y + 1) * screenWidth);
}
}  // namespace

void DrawScene5Frame() {
  if (sceneClock > 150) MeltPicture();
}
