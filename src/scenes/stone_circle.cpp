// Scene 2, the flight through the stone circle: the world (ground, stones, dome), its palette
// and camera keys, then per pass the fades, the mode cues with their white flashes, the 3D frame
// with the scroll text, the camera step and the turning rings. Counting and the end test belong
// to the timeline.
#include "pc/state_io.h"
#include <cstdlib>

#include "scenes/stone_circle_keys.h"
#include "effects2d/effects2d.h"
#include "engine3d/engine3d.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"
#include "scenes/stone_circle.h"

const uint16_t modeCueTimes[] = {382, 766, 1150, 1918, 2494, 2686, 2878, 3166};
static_assert(sizeof(modeCueTimes) / sizeof(modeCueTimes[0]) == modeCueCount);

Scene2Loop scene2Loop = {};

namespace {
constexpr RendererVariant scene2Variant = {true, true, false, false, -20, -20, 660, 420, 3000,
                                           127, 54, 0, Walk3Fill::bySolidMode, false};
}  // namespace

void RenderScene2(const Matrix4& cameraMatrix) { RenderSlots(cameraMatrix, scene2Variant, showPhase == 2); }

void ResetScene2Loop() { ResetRecord(scene2Loop); }

namespace {
constexpr int lastKeyTime = 3350;

bool OnGridBorder(int q, int r, int a, int b) { return q == a || q == b || r == a || r == b; }

void LightAndColour(MeshObject& object) {
  LightFaces(object);
  ColourFromShade(object);
}

// A cone peaking at -9701 over the centre, with a flat ring at 299 and its rim at 500.
void BuildSkyDome() {
  MeshObject& dome = meshObjects[2];
  dome.vertexCount = gridVertices;
  dome.faceCount = gridFaces;
  for (int i = 0; i < gridVertices; ++i) {
    const int q = i / gridSize, r = i % gridSize;
    const Real distance = SquareRoot(static_cast<Real>((10 - r) * (10 - r) + (10 - q) * (10 - q)));
    int32_t z = RoundNearest(848.5281374238571_real * distance) - 9701;  // 600 * sqrt(2)
    if (OnGridBorder(q, r, 1, 18)) z = 299;
    if (OnGridBorder(q, r, 0, 19)) z = 500;
    dome.vertices[i] = {5000.0 * r - 50000.0, 5000.0 * q - 50000.0, static_cast<double>(z)};
    gridIndex[q][r] = static_cast<uint16_t>(i);
  }
  GenerateGridFaces(2, skyWinding);
  LightAndColour(dome);
}

// A plateau at 299 in the central square, random peaks rising with the distance outside it;
// the outer edge takes its x and y from the dome's rim.
void BuildGround() {
  MeshObject& ground = meshObjects[0];
  ground.vertexCount = gridVertices;
  ground.faceCount = gridFaces;
  for (int i = 0; i < gridVertices; ++i) {
    const int q = i / gridSize, r = i % gridSize;
    Vec3 v = {1000.0 * r - 10000.0, 1000.0 * q - 10000.0, 0.0};
    if (OnGridBorder(q, r, 0, 19)) v.x = meshObjects[2].vertices[i].x, v.y = meshObjects[2].vertices[i].y;
    int32_t z = 299;
    if (q < 5 || q > 15 || r < 5 || r > 15) {
      const int32_t R = Random(500);  // drawn even where the border rule below overrides z
      z = q < 5 || q > 15 ? 200 - (std::abs(q - 10) - 5) * R : 200 - (std::abs(r - 10) - 5) * R;
    }
    if (OnGridBorder(q, r, 1, 18)) z = 299;
    v.z = z;
    ground.vertices[i] = v;
  }
  GenerateGridFaces(0, groundWinding);
  LightAndColour(ground);
}

// Greys 0..63 (noisy in the show), the ground ramp 64..127, the dome's blues 128..191, black,
// white at 255.
void Scene2Colour(int i, uint8_t rgb[3]) {
  const int j = i & 63;
  uint8_t r = 0, g = 0, b = 0;
  if (i < 64) r = g = b = static_cast<uint8_t>(i);
  else if (i < 128) r = g = static_cast<uint8_t>(j), b = static_cast<uint8_t>((j + 2) / 3);
  else if (i < 160) r = g = static_cast<uint8_t>(63 - (i - 128)), b = 63;
  else if (i < 192) b = static_cast<uint8_t>(63 - (i - 160));
  else if (i == 255) r = g = b = 63;
  rgb[0] = r, rgb[1] = g, rgb[2] = b;
}

void BuildScene2Palette() {
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    Scene2Colour(i, rgb);
    if (i < 64)
      for (uint8_t& c : rgb) c = AtMost(c + Random(2), 63);  // red, green, blue: the generator's order
    SetPaletteEntry(i, rgb[0], rgb[1], rgb[2]);
  }
}

// The screen still holds the title's white; it settles on the palette over 127 ticks.
void FadeFromWhite() {
  if (sceneClock >= 127) return;
  WaitRetrace();
  for (int i = 0; i < 256; ++i) {
    const int v = (127 - sceneClock) >> 1;  // the clock is read afresh for every entry
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(palette[i][c] > v ? palette[i][c] : v);
    SetDacEntry(i, rgb[0], rgb[1], rgb[2]);
  }
}

// After the last key, one step down per retrace; entries 192..255 keep their colours.
void FadeToBlack() {
  if (sceneClock <= lastKeyTime) return;
  WaitRetrace();
  DarkenDacEntries(192);
}

// The mode alternates 1, 0, 1, ... at the cues; a cue whose mode is already set waits.
void ApplyModeCue() {
  Scene2Loop& s = scene2Loop;
  if (s.modeCueIndex >= modeCueCount || sceneClock <= modeCueTimes[s.modeCueIndex]) return;
  const uint8_t mode = static_cast<uint8_t>((s.modeCueIndex + 1) % 2);
  if (solidMode == mode) return;
  solidMode = mode;
  ++s.modeCueIndex;
  s.flashPending = 1;
}

// Three white frames from the first one; a cue inside a running flash does not restart it.
void ApplyFlash() {
  Scene2Loop& s = scene2Loop;
  if (s.flashPending || (s.flashCount > 0 && s.flashCount < 3)) {
    FillBytes(frameBuffer, screenBytes, 255);
    s.flashPending = 0;
    ++s.flashCount;
  } else {
    s.flashCount = 0;
  }
}

void ClearLastColumn() {
  for (int y = 0; y < screenHeight; ++y) frameBuffer[y * screenWidth + screenWidth - 1] = 0;
}

// Ring 0 waves up and down by 50 around 100 and turns one way, ring 1 lies flat and turns the
// other way at half the speed; the turns accumulate in the rings' matrices.
void AnimateRings() {
  const Real pi = Pi();
  // The rings' positions in their planes are the same every frame: their sines and cosines
  // (a large share of a pass) are taken once and kept.
  struct RingPlan {
    double outerX[32], outerY[32], innerX[12], innerY[12];
  };
  static const RingPlan plan = [pi] {
    RingPlan p{};
    for (int k = 0; k < 32; ++k) {
      const Real angle = k * pi / 16;
      p.outerX[k] = static_cast<double>(750 * Sine(angle));
      p.outerY[k] = static_cast<double>(750 * Cosine(angle));
    }
    for (int k = 0; k < 12; ++k) {
      const Real angle = k * pi / 6;
      p.innerX[k] = static_cast<double>(300 * Sine(angle));
      p.innerY[k] = static_cast<double>(300 * Cosine(angle));
    }
    return p;
  }();
  ParticleRing& outer = particleRings[0];
  for (int k = 0; k < 32; ++k) {
    outer.points[k].x = plan.outerX[k];
    outer.points[k].y = plan.outerY[k];
    outer.points[k].z = static_cast<double>(50 * Sine((5.333_real * scene2Loop.ringPhase + k) * pi / 3) + 100);
  }
  ParticleRing& inner = particleRings[1];
  for (int k = 0; k < 12; ++k) {
    inner.points[k].x = plan.innerX[k];
    inner.points[k].y = plan.innerY[k];
    inner.points[k].z = 30;
  }
  RotateZ(outer.matrix, static_cast<double>(-pi / 80));
  RotateZ(inner.matrix, static_cast<double>(pi / 160));
}
}  // namespace

// Solid mode: the model walk's offset into the palette.
void StonesFaceColours(uint8_t rgb[256][3]) {
  for (int e = 0; e < 256; ++e) Scene2Colour((e + scene2Variant.modelOffset) & 0xFF, rgb[e]);
}

void SetupScene2() {
  solidMode = 0;
  for (int slot = 0; slot < 3; ++slot) SetIdentity(meshObjects[slot].matrix);
  LoadModel(1, modelStones);
  LightAndColour(meshObjects[1]);
  BuildSkyDome();
  BuildGround();  // its heights draw from the generator before the palette's noise does
  objectCount = 3;
  BuildScene2Palette();  // the DAC keeps the title's white: the first frames fade from it
  LoadTrack(stoneCircleKeyMatrices, stoneCircleKeyTimes, stoneCircleKeyCount);  // camera := key 0
  PrepareTrack();
  ResetRecord(scene2Loop);
}

void DrawScene2Frame() {
  FadeFromWhite();
  FadeToBlack();
  scene2Loop.frameDrawn = sceneClock < lastKeyTime;  // exactly at 3350 neither drawn nor faded
  if (!scene2Loop.frameDrawn) return;
  ApplyModeCue();
  RenderScene2(camera);
  ScrollTextFrame(sceneClock.load());
  ApplyFlash();
  ClearLastColumn();
}

void PresentScene2() {
  if (scene2Loop.frameDrawn) ShowFrame();
}

void AfterScene2Frame() {
  if (scene2Loop.frameDrawn) AdvanceCamera(sceneClock.load());
  AnimateRings();
  scene2Loop.ringPhase = static_cast<double>(scene2Loop.ringPhase + Pi() / 160);
}
