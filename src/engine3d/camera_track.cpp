// The camera key track: keyed camera matrices interpolated element by element against
// sceneClock, with no renormalisation.
#include "engine3d/engine3d.h"

#include <cstring>

#include "platform/runtime.h"

CameraTrackState cameraTrackState;

void ResetCameraTrack() { std::memset(&cameraTrackState, 0, sizeof cameraTrackState); }

void LoadTrack(const Matrix4* matrices, const uint16_t* times, int count) {
  for (int k = 0; k < count; ++k) {
    cameraTrack[k].keyMatrix = matrices[k];
    cameraTrack[k].time = times[k];
  }
  keyCount = static_cast<uint8_t>(count);
  currentKey = 1;
  camera = matrices[0];
}

void ShiftTrackZ(double dz) {
  for (int k = 0; k < keyCount; ++k) cameraTrack[k].keyMatrix.m[3][2] += dz;
}

void PrepareTrack() {
  for (int k = 1; k < keyCount; ++k) {
    const Real span = cameraTrack[k].time - cameraTrack[k - 1].time;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        cameraTrack[k].slope.m[r][c] = static_cast<double>(
            (static_cast<Real>(cameraTrack[k].keyMatrix.m[r][c]) -
             cameraTrack[k - 1].keyMatrix.m[r][c]) / span);
  }
}

void AdvanceCamera(int32_t clock) {
  if (keyCount < 2) return;  // no track loaded
  // At most one key per call: a slow frame extrapolates along the old segment.
  if (cameraTrack[currentKey].time <= clock && currentKey < keyCount - 1) ++currentKey;
  if (clock > cameraTrack[keyCount - 1].time) return;  // held after the last key
  const CameraKey& from = cameraTrack[currentKey - 1];
  const CameraKey& to = cameraTrack[currentKey];
  const Real elapsed = clock - from.time;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      camera.m[r][c] =
          static_cast<double>(from.keyMatrix.m[r][c] + static_cast<Real>(to.slope.m[r][c]) * elapsed);
}
