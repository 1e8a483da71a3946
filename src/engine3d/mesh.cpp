// The mesh slots, the grid face rules, model loading and the particle rings. Plain data and
// its fillers; lighting, projection and drawing live elsewhere.
#include "engine3d/engine3d.h"

#include <cstring>

#include "platform/runtime.h"

MeshSlots meshSlotsState;

void ResetMeshSlots() { std::memset(&meshSlotsState, 0, sizeof meshSlotsState); }

// Numbers the grid vertices row by row. GenerateGridFaces reads this table, so fill it first; with
// zeros left in it every face would collapse onto vertex 0.
void FillGridIndex() {
  for (int q = 0; q < gridSize; ++q)
    for (int r = 0; r < gridSize; ++r) gridIndex[q][r] = static_cast<uint16_t>(gridSize * q + r);
}

// Cells from (19,19) down to (1,1); the two windings face opposite ways.
void GenerateGridFaces(int slot, GridWinding winding) {
  MeshObject& object = meshObjects[slot];
  int f = 0;
  auto addFace = [&](uint16_t a, uint16_t b, uint16_t c) {
    object.faces[f][0] = a;
    object.faces[f][1] = b;
    object.faces[f][2] = c;
    ++f;
  };
  // Stops at 1 because each cell reaches back to a - 1 and b - 1. A grid of 20 gives 19 * 19 cells
  // and 722 faces, which the face array must hold.
  for (int a = gridSize - 1; a >= 1; --a) {
    for (int b = gridSize - 1; b >= 1; --b) {
      const uint16_t g00 = gridIndex[a][b];
      const uint16_t g10 = gridIndex[a - 1][b];
      const uint16_t g01 = gridIndex[a][b - 1];
      const uint16_t g11 = gridIndex[a - 1][b - 1];
      // Both windings split the cell along the g10-g01 diagonal. Cell (1,1) has corners 21, 1, 20
      // and 0: sky gives (21,1,20) and (1,0,20), the other (21,20,1) and (20,0,1), with opposite
      // normals.
      if (winding == skyWinding) {
        addFace(g00, g10, g01);
        addFace(g10, g11, g01);
      } else {
        addFace(g00, g01, g10);
        addFace(g01, g11, g10);
      }
    }
  }
  // Only the faces are set here; vertices and vertexCount are left as they were.
  object.faceCount = static_cast<uint16_t>(f);
}

// Shade and colour keep the slot's earlier values until the lighting functions run again.
void LoadModel(int slot, const ModelData& model) {
  MeshObject& object = meshObjects[slot];
  object.vertexCount = model.vertexCount;
  object.faceCount = model.faceCount;
  for (int v = 0; v < model.vertexCount; ++v) {
    // Negating all three axes mirrors the model, yet a face's edge cross product is unchanged
    // because both factors change sign.
    object.vertices[v] = {-static_cast<double>(model.vertices[v][0]),
                          -static_cast<double>(model.vertices[v][1]),
                          -static_cast<double>(model.vertices[v][2])};
  }
  for (int f = 0; f < model.faceCount; ++f)
    for (int k = 0; k < 3; ++k) object.faces[f][k] = model.faces[f][k];
}

namespace {

// Point i at angle i*pi/angleDivisor round the ring, height wave i*pi/waveDivisor.
void BuildRing(ParticleRing& ring, int count, Real radius, int angleDivisor, Real height,
               int waveDivisor) {
  SetIdentity(ring.matrix);
  ring.count = static_cast<uint16_t>(count);
  for (int i = 0; i < count; ++i) {
    // The ring closes when count is twice angleDivisor, as with 32 and 16. A waveDivisor of 3
    // repeats the height every 6 points.
    const Real angle = i * Pi() / angleDivisor, wave = i * Pi() / waveDivisor;
    ring.points[i] = {static_cast<double>(radius * Sine(angle)), static_cast<double>(radius * Cosine(angle)),
                      static_cast<double>(height * Sine(wave))};
  }
}

}  // namespace

void BuildParticleRings() {
  BuildRing(particleRings[0], 32, 750, 16, 50, 3);
  BuildRing(particleRings[1], 12, 300, 6, 40, 4);
  ringCount = 2;
}
