// The engine's records as one state: their reset to power-on, their save and their restore.
#include "engine3d/engine3d.h"
#include "pc/state_io.h"

void ResetEngine3d() {
  ResetMeshSlots();
  ResetViewState();
  ResetFlareTable();
  ResetDepthState();
  ResetCameraTrack();
}

// The depth list is rebuilt by every frame before it is read: left out.
void SaveEngine3dState(StateWriter& w) {
  StatePutRecord(w, meshSlotsState);
  StatePutRecord(w, viewState);
  StatePutRecord(w, flareTable);
  StatePutRecord(w, cameraTrackState);
}

bool RestoreEngine3dState(StateReader& r) {
  if (!StateGetRecord(r, meshSlotsState) || !StateGetRecord(r, viewState) || !StateGetRecord(r, flareTable) ||
      !StateGetRecord(r, cameraTrackState))
    return false;
  bool inRange = objectCount <= meshSlots && ringCount <= maxRings && keyCount <= maxCameraKeys &&
                 (keyCount == 0 || (currentKey >= 1 && currentKey < keyCount));
  for (const MeshObject& m : meshObjects) {
    inRange = inRange && m.vertexCount <= maxVertices && m.faceCount <= maxFaces;
    for (int f = 0; inRange && f < m.faceCount; ++f)
      for (uint16_t v : m.faces[f]) inRange = inRange && v < maxVertices;
  }
  for (const ParticleRing& ring : particleRings) inRange = inRange && ring.count <= maxRingPoints;
  return inRange || StateFail(r);
}
