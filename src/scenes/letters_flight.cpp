// Scene 3, the flight past the lettering in the bowl world: the set-up, and per frame the
// fade-out, the trail rule, the grid and noise overlays and the dissolve-in. The 3D drawing
// and the camera track belong to engine3d; cues, polling and counting to the timeline.
#include "pc/state_io.h"
#include "scenes/flight_keys.h"
#include "engine3d/engine3d.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

Scene3State scene3State;

namespace {
constexpr RendererVariant scene3Variant = {false, false, false, false, -120, -120, 860, 620, 3000,
                                           0, 0, 0, Walk3Fill::glass, false};
}  // namespace

void RenderScene3(const Matrix4& cameraMatrix) { RenderSlots(cameraMatrix, scene3Variant, false); }

void ResetScene3() { ResetRecord(scene3State); }

namespace {
uint8_t* const dissolveMap = workBufferA;

void AddToPixel(int y, int x, int amount) {
  uint8_t& p = frameBuffer[y * screenWidth + x];
  p = static_cast<uint8_t>(p + amount);  // wraps modulo 256
}

void BuildLetters() {
  LoadModel(1, modelLetters);
  LightFaces(meshObjects[1]);
  ColourFromShade(meshObjects[1]);
}

// The grids keep scene 2's identity matrices and faces; only their vertices move.
void BuildSkyAndGround() {
  MeshObject& sky = meshObjects[2];
  MeshObject& ground = meshObjects[0];
  sky.vertexCount = gridVertices;
  sky.faceCount = gridFaces;
  for (int v = 0; v < gridVertices; ++v) {
    const int q = v / gridSize, r = v % gridSize;
    const Real distance = SquareRoot(static_cast<Real>(SquareInt(10 - r) + SquareInt(10 - q)));
    const int32_t z = RoundNearest(849 * distance) - 8001 - Random(500);
    sky.vertices[v] = {static_cast<double>(1000 * r - 10000), static_cast<double>(1000 * q - 10000),
                       static_cast<double>(z)};
  }
  LightFaces(sky);
  ColourFromShade(sky);

  ground.vertexCount = gridVertices;
  ground.faceCount = gridFaces;
  for (int v = 0; v < gridVertices; ++v) {
    const Vec3& s = sky.vertices[v];
    ground.vertices[v] = {s.x, s.y, -s.z};  // the ground mirrors the sky
  }
  LightFaces(ground);
  ColourFromShade(ground);
}

// Black through dark orange to yellow in entries 0..63.
void RampColour(int i, uint8_t rgb[3]) {
  const int red = i < 32 ? i + i / 2 : i;
  rgb[0] = static_cast<uint8_t>(red < 63 ? red : 63), rgb[1] = static_cast<uint8_t>(i), rgb[2] = static_cast<uint8_t>(i / 4);
}

// The RAM palette is left alone.
void WriteRamp() {
  for (int i = 0; i < 64; ++i) {
    uint8_t rgb[3];
    RampColour(i, rgb);
    SetDacEntry(i, rgb[0], rgb[1], rgb[2]);
  }
}

void BuildDissolveMap() {
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      const Real distance = SquareRoot(static_cast<Real>(SquareInt(320 - x) + SquareInt(200 - y)));
      int32_t value = RoundNearest(distance / 1.5_real) - Random(10) + 30;
      value = value < 0 ? 0 : (value > 255 ? 255 : value);
      dissolveMap[y * screenWidth + x] = static_cast<uint8_t>(value);
    }
}

void FadeDacStep() { DarkenDacEntries(256); }

// Outside the two clearing periods the old frame stays under the new one: motion trails.
void ClearOrKeepTrails() {
  const int32_t t = sceneClock;
  if (t < 180 || (t > 625 && t < 840)) {
    FillBytes(frameBuffer, screenBytes, 0);
    return;
  }
  for (int y = 0; y < screenHeight; ++y) frameBuffer[y * screenWidth + 639] = 0;
}

// Eleven lines each way; rows stop at 397 and columns at 637, leaving the last ones alone.
void DrawGrid() {
  if (sceneClock % 10 < 9) gridSlope = static_cast<double>(static_cast<Real>(Random(10)) / 10);
  const Real slope = gridSlope;
  // Every line rounds the same products: one per column (rows reuse the first 399).
  int32_t offset[639];
  for (int v = 0; v <= 638; ++v) offset[v] = RoundNearest(v * slope);
  for (int i = 0; i <= 10; ++i) {
    for (int x = 0; x <= 638; ++x) {
      const int32_t y = i * 80 - 200 + offset[x];
      if (y >= 0 && y < 398) AddToPixel(y, x, 8);
    }
    for (int y = 0; y <= 398; ++y) {
      const int32_t x = i * 80 - offset[y];
      if (x >= 0 && x < 638) AddToPixel(y, x, 8);
    }
  }
}

void DrawNoiseLines() {
  const int32_t lines = Random(10) + 1;
  for (int32_t n = 0; n < lines; ++n) {
    const int32_t row = Random(399);
    for (int x = 0; x <= 638; ++x) AddToPixel(row, x, Random(10));
  }
}

void DrawOverlay() {
  const int32_t t = sceneClock;
  if (t > 363 && t < 1515)
    DrawGrid();
  else
    DrawNoiseLines();
}

// The map sinks a little more every frame, so the picture grows out from the centre.
void DissolveIntoWorkB(int32_t t) {
  const int32_t step = SquareInt(t / 10);
  for (int i = 0; i < screenBytes; ++i) {
    const int frame = frameBuffer[i], threshold = dissolveMap[i];
    workBufferB[i] = static_cast<uint8_t>(frame > threshold ? frame - threshold : 0);
    dissolveMap[i] = static_cast<uint8_t>(threshold > step ? threshold - step : 0);
  }
}
}  // namespace

// Glass adds a quarter of the face's entry to a quarter of what lies behind: over black, that.
void LettersFaceColours(uint8_t rgb[256][3]) {
  for (int e = 0; e < 256; ++e) RampColour(((e + scene3Variant.modelOffset) & 0xFF) / 4, rgb[e]);
}

void SetupScene3() {
  BuildLetters();
  BuildSkyAndGround();
  objectCount = 3;
  camera = scene3KeyMatrices[0];
  WriteRamp();
  LoadTrack(scene3KeyMatrices, scene3KeyTimes, scene3KeyCount);  // also sets currentKey 1
  PrepareTrack();
  BuildDissolveMap();
}

void DrawScene3Frame() {
  if (sceneClock > 1475) FadeDacStep();
  ClearOrKeepTrails();
  RenderScene3(camera);
  DrawOverlay();
  const int32_t t = sceneClock;
  scene3ShowsDissolve = t < 100;
  if (scene3ShowsDissolve) DissolveIntoWorkB(t);
}

void PresentScene3() {
  if (scene3ShowsDissolve)
    ShowImage(workBufferB);
  else
    ShowFrame();
}

void AfterScene3Frame() { AdvanceCamera(sceneClock.load()); }
