// Scene 4, the four-object flight that ends in the picture: the picture transition, the
// set-up of world, palettes and keys, and per frame the fades, the renderer switch, the
// picture reveal and the bright end frame. 3D drawing and the track belong to engine3d.
#include "scenes/flight_keys.h"
#include "effects2d/effects2d.h"
#include "engine3d/engine3d.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

#include <cstring>

Scene4State scene4State;

namespace {
constexpr RendererVariant scene4Variant = {false, false, true, false, -120, -120, 860, 620, 6000,
                                           128, 0, 64, Walk3Fill::solid, true};
constexpr RendererVariant scene4ViewVariant = {false, false, true, true, -120, -120, 860, 620, 6000,
                                               128, 0, 64, Walk3Fill::solid, true};
}  // namespace

void RenderScene4(const Matrix4& cameraMatrix) { RenderSlots(cameraMatrix, scene4Variant, false); }
void RenderScene4View(const Matrix4& cameraMatrix) { RenderSlots(cameraMatrix, scene4ViewVariant, false); }

void ResetScene4() { std::memset(&scene4State, 0, sizeof scene4State); }

namespace {

void WarmRamp(int j, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = AtMost(3 * j, 63);
  g = AtMost(j + (j + 1) / 2, 63);
  b = AtMost((j + 1) / 2 + (j + 2) / 3, 63);
}

void SaveWarmPalette() {
  for (int j = 0; j < 64; ++j) {
    uint8_t r, g, b;
    WarmRamp(j, r, g, b);
    SetPaletteEntry(j, r, g, b);
  }
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) savedPalette[i][c] = palette[i][c];
}

void BuildModels() {
  LoadModel(1, modelBowl);
  LightFaces(meshObjects[1]);
  ColourFromShade(meshObjects[1]);
  LoadModel(3, modelFigure);  // coloured by the renderer every frame
}

void BuildGround() {
  MeshObject& ground = meshObjects[0];
  ground.vertexCount = gridVertices;
  for (int v = 0; v < gridVertices; ++v) {
    const int q = v / gridSize, r = v % gridSize;
    ground.vertices[v] = {static_cast<double>(5000 * r - 50000), static_cast<double>(5000 * q - 50000),
                          static_cast<double>(5000 + Random(1000))};
  }
  GenerateGridFaces(0, groundWinding);
  LightFaces(ground);
  ColourFromShade(ground);
}

bool OnGridBorder(int q, int r) { return q == 0 || q == 19 || r == 0 || r == 19; }

// A face touching the dome's low ring is drawn black; the rest climb a ramp from 32.
void ColourDome(MeshObject& dome) {
  for (int f = 0; f < dome.faceCount; ++f) {
    bool low = false;
    for (int k = 0; k < 3; ++k) low = low || dome.vertices[dome.faces[f][k]].z > -1000;
    dome.colour[f] = low ? 0 : static_cast<uint8_t>(32 + RoundNearest(300 * static_cast<Real>(dome.shade[f])));
  }
}

void BuildDome() {
  MeshObject& dome = meshObjects[2];
  dome.vertexCount = gridVertices;
  for (int v = 0; v < gridVertices; ++v) {
    const int q = v / gridSize, r = v % gridSize;
    const Real distance = SquareRoot(static_cast<Real>(SquareInt(10 - r) + SquareInt(10 - q)));
    const int32_t z = 5000 * RoundNearest(distance) - 34000 + Random(1000);
    dome.vertices[v] = {static_cast<double>(20000 * r - 200000), static_cast<double>(20000 * q - 200000),
                        static_cast<double>(z)};
    if (OnGridBorder(q, r)) dome.vertices[v] = meshObjects[0].vertices[v];  // closes onto the ground
  }
  GenerateGridFaces(2, skyWinding);
  LightFaces(dome);
  ColourDome(dome);
}

void BuildWorld() {
  for (int slot = 0; slot < 4; ++slot) SetIdentity(meshObjects[slot].matrix);
  BuildModels();
  BuildGround();
  BuildDome();
  objectCount = 4;
  camera = scene4KeyMatrices[0];
}

// Entries 1..255 (0 stays as the DAC had it): the orange ramp reversed, so that entry 1 is its
// brightest; greys 64..127 (noisy in the show); purples 128..191; the warm ramp 192..255.
void Scene4Colour(int e, uint8_t rgb[3]) {
  if (e < 64) {
    const int i = 63 - e, red = i < 32 ? i + i / 2 : i;
    rgb[0] = AtMost(red, 63), rgb[1] = static_cast<uint8_t>(i), rgb[2] = static_cast<uint8_t>(i / 4);
  } else if (e < 128) {
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(e - 64);
  } else if (e < 192) {
    const int k = e - 128;
    rgb[0] = static_cast<uint8_t>(k), rgb[1] = static_cast<uint8_t>(k / 5), rgb[2] = static_cast<uint8_t>(k / 4);
  } else {
    WarmRamp(e - 192, rgb[0], rgb[1], rgb[2]);
  }
}

void WriteScenePaletteToDac() {
  uint8_t rgb[3];
  for (int i = 0; i <= 62; ++i) {
    Scene4Colour(63 - i, rgb);
    SetDacEntry(63 - i, rgb[0], rgb[1], rgb[2]);
  }
  for (int i = 64; i < 256; ++i) {
    Scene4Colour(i, rgb);
    if (i < 128)
      for (uint8_t& c : rgb) c = AtMost(c + Random(2), 63);  // red, green, blue: the generator's order
    SetDacEntry(i, rgb[0], rgb[1], rgb[2]);
  }
}

void LoadKeys() {
  LoadTrack(scene4KeyMatrices, scene4KeyTimes, scene4KeyCount);  // also sets currentKey 1
  ShiftTrackZ(-6000);  // the camera keeps key 0 unshifted for the first frame
  PrepareTrack();
}

// The DAC holds the scene palette only long enough to read it back; the screen stays black.
void MoveDacIntoPalette() {
  for (int i = 0; i < 256; ++i) {
    CopyDacEntryToPalette(i);
    SetDacEntry(i, 0, 0, 0);
  }
}

void WritePaletteRange(int first, int last, int lower) {
  for (int i = first; i <= last; ++i)
    SetDacEntry(i, LessFloored(palette[i][0], lower), LessFloored(palette[i][1], lower),
                LessFloored(palette[i][2], lower));
}

void FadeIn(int32_t t) {
  if (t < 100) {
    const int divisor = 100 - t;
    for (int i = 0; i < 256; ++i)
      SetDacEntry(i, static_cast<uint8_t>(palette[i][0] / divisor), static_cast<uint8_t>(palette[i][1] / divisor),
                  static_cast<uint8_t>(palette[i][2] / divisor));
  } else if (!paletteShown) {
    WritePaletteRange(0, 255, 0);
    paletteShown = 1;
  }
}

// Everything below the warm ramp dims; then entries 1..63 rise along the warm ramp.
void MidFade() {
  const int32_t u = sceneClock - 1800;
  if (u > 0 && u < 200) {
    WritePaletteRange(0, 191, u >> 2);
  } else if (u >= 200) {
    const int w = (u - 200) >> 3;
    for (int i = 1; i <= 63; ++i) {
      const uint8_t* s = savedPalette[i];
      SetDacEntry(i, AtMost(s[0], w), AtMost(s[1], w), AtMost(s[2], w));
    }
  }
}

void LateFade() {
  const int32_t u = sceneClock - 2100;
  if (u > 0 && u < 150) WritePaletteRange(192, 255, u >> 2);
}

// Colours 192..255 stay in front of the picture.
void RevealPicture() {
  for (int y = 70; y <= 330; ++y) {
    uint8_t* const row = frameBuffer + y * screenWidth;
    const uint8_t* const picture = workBufferA + y * screenWidth;
    for (int x = 160; x <= 480; ++x) row[x] = row[x] < 192 ? picture[x] : row[x];  // a select: vectorizes
  }
}

// Row 399 and column 639 keep what was rendered.
void FillEndFrame() {
  for (int y = 0; y <= 398; ++y) FillBytes(frameBuffer + y * screenWidth, 639, 63);
}
}  // namespace

void PictureTransition() { BuildPictureBackground(); }

// The bowl's and the figure's stored colours, with the model walk's offset.
void Scene4FaceColours(uint8_t rgb[256][3]) {
  for (int e = 0; e < 256; ++e) Scene4Colour((e + scene4Variant.modelOffset) & 0xFF, rgb[e]);
}

// Entries 1..63 as the mid fade leaves them in the frame that ends the scene (the first past
// 2500): the warm ramp capped there, kept through scene 5. The picture's darkened background
// uses 0..23 of them.
void PictureColours(uint8_t rgb[256][3]) {
  constexpr int cap = (2500 + 1 - 1800 - 200) >> 3;
  for (int e = 0; e < 256; ++e) rgb[e][0] = rgb[e][1] = rgb[e][2] = 0;
  for (int j = 1; j < 64; ++j) {
    WarmRamp(j, rgb[j][0], rgb[j][1], rgb[j][2]);
    for (int c = 0; c < 3; ++c) rgb[j][c] = AtMost(rgb[j][c], cap);
  }
}

void SetupScene4() {
  FillBytes(frameBuffer, screenBytes, 0);
  ShowFrame();
  SaveWarmPalette();
  BuildWorld();
  WriteScenePaletteToDac();
  LoadKeys();
  MoveDacIntoPalette();
  scene4EndMark = false;
  paletteShown = 0;
}

void DrawScene4Frame() {
  FadeIn(sceneClock);
  MidFade();
  LateFade();
  if (sceneClock < 1800)
    RenderScene4(camera);
  else
    RenderScene4View(camera);
  if (sceneClock > 2000) RevealPicture();
  if (sceneClock > 2500) {
    FillEndFrame();
    scene4EndMark = true;
  }
}

void AfterScene4Frame() {
  AdvanceCamera(sceneClock.load());
  RotateZ(meshObjects[3].matrix, static_cast<double>(Pi() / 20));
}
