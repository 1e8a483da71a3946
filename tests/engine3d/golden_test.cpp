// Whole renderer passes over the built-in models against reviewed reference images: a stone
// circle world with light rings, and the bowl with the figure in both scene-4 modes.
#include <cmath>
#include <cstring>

#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "test_support.h"

namespace {

uint8_t grey[256][3];

void Prepare() {
  for (int i = 0; i < 256; ++i) grey[i][0] = grey[i][1] = grey[i][2] = static_cast<uint8_t>(i);
  lightLength = 1.593737745050923;
  for (int i = 0; i < meshSlots; ++i) {
    meshObjects[i].vertexCount = meshObjects[i].faceCount = 0;
    SetIdentity(meshObjects[i].matrix);
  }
  FillGridIndex();
  std::memset(frameBuffer, 0, screenBytes);
}

void Light(int slot) {
  LightFaces(meshObjects[slot]);
  ColourFromShade(meshObjects[slot]);
}

// A rolling ground and a cone of sky round the origin, from closed-form heights.
void Grids(double spacing, double skySpacing) {
  MeshObject& ground = meshObjects[0];
  MeshObject& sky = meshObjects[2];
  ground.vertexCount = sky.vertexCount = gridVertices;
  for (int i = 0; i < gridVertices; ++i) {
    const int q = i / gridSize, r = i % gridSize;
    const double spread = std::hypot(10.0 - q, 10.0 - r);
    ground.vertices[i] = {spacing * (r - 10), spacing * (q - 10),
                          spread < 6 ? 299 : 299 - 90 * spread * (1 + std::sin(q * 1.7 + r * 2.3))};
    sky.vertices[i] = {skySpacing * (r - 10), skySpacing * (q - 10), 700 * spread - 9000};
  }
  GenerateGridFaces(0, groundWinding);
  GenerateGridFaces(2, skyWinding);
  Light(0);
  Light(2);
}

Matrix4 Camera(double ex, double ey, double ez, double tx, double ty, double tz) {
  double f[3] = {tx - ex, ty - ey, tz - ez};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double& c : f) c /= fl;
  double r[3] = {f[1], -f[0], 0};  // (0, 0, -1) x f: the world's up is -z
  const double rl = std::hypot(r[0], r[1]);
  r[0] /= rl;
  r[1] /= rl;
  const double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
  return {{{r[0], r[1], r[2], 0}, {u[0], u[1], u[2], 0}, {f[0], f[1], f[2], 0}, {ex, ey, ez, 1}}};
}

}  // namespace

TEST(RendererGolden, StoneCircleWithLightRings) {
  Prepare();
  BuildFlareSprite();
  BuildParticleRings();
  for (ParticleRing& ring : particleRings) ring.matrix.m[3][2] = -150;  // just above the lintels
  LoadModel(1, modelStones);
  Light(1);
  Grids(1000, 5000);
  objectCount = 3;
  showPhase = 2;
  solidMode = 1;
  RenderScene2(Camera(600, 2600, -700, 0, 0, 100));
  test_support::ExpectMatchesGolden("engine3d_stone_circle", frameBuffer, grey);
}

TEST(RendererGolden, BowlAndFigureInBothSceneFourModes) {
  Prepare();
  LoadModel(1, modelBowl);
  Light(1);
  LoadModel(3, modelFigure);
  RotateZ(meshObjects[3].matrix, 0.6);
  Grids(5000, 20000);
  objectCount = 4;
  const Matrix4 eye = Camera(5500, -11500, -6500, 0, 0, 3000);  // over the rim, into the bowl
  RenderScene4(eye);
  test_support::ExpectMatchesGolden("engine3d_bowl", frameBuffer, grey);
  std::memset(frameBuffer, 0, screenBytes);
  RenderScene4View(eye);
  test_support::ExpectMatchesGolden("engine3d_bowl_view_keys", frameBuffer, grey);
}
