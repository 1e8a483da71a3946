// The scene renderers on hand-made worlds seen from an identity camera (looking along +z,
// x right, y up), where a point at depth 512 lands on screen at (320 + x, 200 - y).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "platform/machine.h"
#include "show/show.h"

namespace {

struct ScreenPoint {
  int32_t sx, sy;
};

Vec3 AtScreen(ScreenPoint p, double depth = 512) {
  return {(p.sx - 320) * depth / 512, (200 - p.sy) * depth / 512, depth};
}

// Slot with one face per corner triple, all at depth 512 unless given.
void SetFaces(int slot, const std::vector<std::vector<ScreenPoint>>& faces, uint8_t colour,
              double depth = 512) {
  MeshObject& object = meshObjects[slot];
  SetIdentity(object.matrix);
  object.vertexCount = 0;
  object.faceCount = 0;
  for (const auto& corners : faces) {
    for (int k = 0; k < 3; ++k) {
      object.faces[object.faceCount][k] = object.vertexCount;
      object.vertices[object.vertexCount++] = AtScreen(corners[k], depth);
    }
    object.colour[object.faceCount++] = colour;
  }
}

Matrix4 IdentityCamera() {
  Matrix4 m;
  SetIdentity(m);
  return m;
}

uint8_t Pixel(int x, int y) { return frameBuffer[y * screenWidth + x]; }

int CountValue(uint8_t value) {
  int n = 0;
  for (uint8_t p : frameBuffer) n += p == value;
  return n;
}

void ClearWorld() {
  for (int i = 0; i < meshSlots; ++i) {
    meshObjects[i].vertexCount = 0;
    meshObjects[i].faceCount = 0;
    SetIdentity(meshObjects[i].matrix);
  }
  std::memset(frameBuffer, 0, screenBytes);
  objectCount = 3;
  solidMode = 0;
  ringCount = 0;
}

// Slot 4's first face copied into slot 1 as its second: two faces of one model at the
// depths the test gave each slot.
MeshObject& JoinSlotFourAsSecondFace() {
  MeshObject& model = meshObjects[1];
  for (int k = 0; k < 3; ++k) {
    model.vertices[3 + k] = meshObjects[4].vertices[k];
    model.faces[1][k] = static_cast<uint16_t>(3 + k);
  }
  model.vertexCount = 6;
  model.faceCount = 2;
  return model;
}
}  // namespace

TEST(Renderer, BackFaceGuardAndSizeRulesSelectFaces) {
  ClearWorld();
  // Counter-clockwise on screen survives; the clockwise and zero-area ones do not.
  SetFaces(1, {{{100, 100}, {100, 110}, {110, 100}},
               {{200, 100}, {210, 100}, {200, 110}},
               {{300, 100}, {305, 105}, {310, 110}}},
           20);
  RenderScene3(IdentityCamera());
  EXPECT_EQ(depthCount, 1);
  EXPECT_EQ(depthList[0].index, 0);

  // Guard band of scene 2: one corner inside is enough, none inside drops even a face
  // that would cover the frame; an edge extent of 3000 drops it.
  struct Case {
    std::vector<ScreenPoint> corners;
    int expectedEntries;
  };
  const Case cases[] = {
      {{{-19, -19}, {-19, 2000}, {2000, -19}}, 1},
      {{{-21, -21}, {-21, 2000}, {2000, -21}}, 0},
      {{{-30, -30}, {-30, 2000}, {2000, -30}}, 0},
      {{{659, 419}, {659, 500}, {700, 419}}, 1},
      {{{660, 300}, {660, 500}, {700, 300}}, 0},
      {{{10, 10}, {10, 3010}, {2000, 10}}, 0},
      {{{10, 10}, {10, 3009}, {2000, 10}}, 1},
  };
  for (const Case& c : cases) {
    ClearWorld();
    SetFaces(1, {c.corners}, 20);
    RenderScene2(IdentityCamera());
    EXPECT_EQ(depthCount, c.expectedEntries) << c.corners[0].sx << "," << c.corners[0].sy;
  }
  // Scene 3's guard band is wider.
  ClearWorld();
  SetFaces(1, {{{-100, -100}, {-100, 900}, {900, -100}}}, 20);
  RenderScene3(IdentityCamera());
  EXPECT_EQ(depthCount, 1);
}

TEST(Renderer, CornerAtTheNearDistanceDropsTheFace) {
  ClearWorld();
  SetFaces(1, {{{320, 200}, {310, 210}, {330, 210}}}, 20);
  meshObjects[1].vertices[0] = {0, 0, 0.1};
  RenderScene3(IdentityCamera());
  EXPECT_EQ(depthCount, 0);
  meshObjects[1].vertices[0] = {0, 0, 0.1000001};
  RenderScene3(IdentityCamera());
  EXPECT_EQ(depthCount, 1);
}

TEST(Renderer, WalksLayerSkyGroundModelWhateverTheDepth) {
  ClearWorld();
  const std::vector<ScreenPoint> big = {{100, 100}, {100, 300}, {300, 100}};
  SetFaces(2, {big}, 200, 100);   // sky, nearest of all: drawn first all the same
  SetFaces(0, {big}, 10, 512);
  SetFaces(1, {{{150, 150}, {150, 200}, {200, 150}}}, 30, 5000);  // model, farthest, on top
  RenderScene2(IdentityCamera());
  EXPECT_EQ(Pixel(110, 110), 64);   // ground colour 10 + 54 over the sky
  EXPECT_EQ(Pixel(160, 160), 64 + 30 / 4);  // additive model while solidMode is 0
  SetFaces(0, {}, 0);
  std::memset(frameBuffer, 0, screenBytes);
  RenderScene2(IdentityCamera());
  EXPECT_EQ(Pixel(110, 110), 71);  // sky colour 200 + 127 wraps to 71
  solidMode = 1;
  RenderScene2(IdentityCamera());
  EXPECT_EQ(Pixel(160, 160), 30);

  ClearWorld();
  objectCount = 4;
  SetFaces(2, {big}, 2, 100);
  SetFaces(0, {big}, 3, 200);
  SetFaces(1, {{{150, 150}, {150, 200}, {200, 150}}}, 30, 5000);
  SetFaces(3, {{{250, 100}, {250, 120}, {270, 100}}}, 0, 300);
  RenderScene4(IdentityCamera());
  EXPECT_EQ(Pixel(110, 110), 3);        // ground, no offset
  EXPECT_EQ(Pixel(160, 160), 30 + 64);  // bowl
  // The figure is relit from the view: a face square to the view axis has shade
  // +-0.1 * cos(light, z) and colour 128 + round(150 shade) + 36.
  const uint8_t figure = Pixel(252, 102);
  EXPECT_GE(figure, 149 + 64);
  EXPECT_LE(figure, 179 + 64);
  EXPECT_EQ(figure, meshObjects[3].colour[0] + 64);
}

TEST(Renderer, FarToNearWithinAWalkAndGlassInScene3) {
  ClearWorld();
  const std::vector<ScreenPoint> tri = {{100, 100}, {100, 200}, {200, 100}};
  SetFaces(1, {tri}, 40, 512);
  SetFaces(4, {tri}, 80, 1024);  // borrow slot 4's storage for the far copy
  MeshObject& model = JoinSlotFourAsSecondFace();
  model.colour[1] = 80;
  std::memset(frameBuffer, 200, screenBytes);
  RenderScene3(IdentityCamera());
  EXPECT_EQ(Pixel(110, 110), (200 / 4 + 80 / 4) / 4 + 40 / 4);  // far face first
}

TEST(Renderer, RingsOnlyInSolidModeOfScene2) {
  ClearWorld();
  BuildFlareSprite();
  ringCount = 1;
  ParticleRing& ring = particleRings[0];
  SetIdentity(ring.matrix);
  ring.count = 2;
  ring.points[0] = {0, 0, 512};
  ring.points[1] = {0, 0, -50};  // behind: skipped
  struct Case {
    uint8_t phase, mode;
    int entries;
  };
  for (const Case& c : {Case{2, 1, 1}, Case{2, 0, 0}, Case{3, 1, 0}}) {
    std::memset(frameBuffer, 0, screenBytes);
    showPhase = c.phase;
    solidMode = c.mode;
    RenderScene2(IdentityCamera());
    EXPECT_EQ(depthCount, c.entries);
    EXPECT_EQ(Pixel(321, 201), c.entries ? 22 : 0);
  }
  EXPECT_EQ(ring.projected[0].sx, 320);
  EXPECT_EQ(ring.projected[0].distSq, 512 * 512);
  // With no objects scene 2 still draws its rings; the others draw nothing.
  objectCount = 0;
  showPhase = 2;
  std::memset(frameBuffer, 0, screenBytes);
  RenderScene2(IdentityCamera());
  EXPECT_EQ(Pixel(321, 201), 22);
}

TEST(Renderer, SingularCameraDrawsNothing) {
  ClearWorld();
  SetFaces(1, {{{100, 100}, {100, 110}, {110, 100}}}, 20);
  Matrix4 flat = IdentityCamera();
  flat.m[2][2] = 0;
  std::memset(frameBuffer, 9, screenBytes);
  RenderScene3(flat);
  EXPECT_EQ(CountValue(9), screenBytes);
}

TEST(Renderer, ViewKeysChangeOnlyTheOrderWithinAWalk) {
  // Eye at (3000, 0, 0) looking along +z: model keys are true distances, view keys are
  // distances from the eye's world position measured in view space, which here prefer the
  // face reaching farther right.
  ClearWorld();
  objectCount = 4;
  SetFaces(1, {{{300, 150}, {300, 250}, {400, 150}}}, 10, 512);
  SetFaces(4, {{{300, 150}, {300, 250}, {600, 150}}}, 20, 600);
  MeshObject& model = JoinSlotFourAsSecondFace();
  model.colour[1] = 20;
  for (int v = 0; v < 6; ++v) model.vertices[v].x += 3000;
  Matrix4 eye = IdentityCamera();
  eye.m[3][0] = 3000;
  RenderScene4(eye);
  EXPECT_EQ(depthCount, 2);
  EXPECT_EQ(Pixel(310, 160), 10 + 64);
  RenderScene4View(eye);
  EXPECT_EQ(depthCount, 2);
  EXPECT_EQ(Pixel(310, 160), 20 + 64);
  EXPECT_EQ(Pixel(500, 155), 20 + 64);
}
