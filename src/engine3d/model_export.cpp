// The built-in models as Wavefront OBJ files with their materials, for inspection in any 3D
// viewer: Y up, right-handed, fronts counter-clockwise, each face coloured as its scene draws
// it. Only the export option calls it; the show never writes files.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "engine3d/engine3d.h"
#include "platform/runtime.h"

namespace {

constexpr int scratchSlot = 4;  // never drawn by a scene; the export lights the models here

uint8_t Min63(int v) { return static_cast<uint8_t>(v < 63 ? v : 63); }

struct Rgb {
  uint8_t r, g, b;  // 6-bit DAC levels, 0..63
};

// The palette entries each scene draws its model's faces in, without the one-level noise
// some scenes add to them.
Rgb NoisyGrey(int i) { return {Min63(i), Min63(i), Min63(i)}; }              // scenes 2 and 4
Rgb OrangeRamp(int i) { return {Min63(i < 32 ? i + i / 2 : i), Min63(i), Min63(i / 4)}; }  // scene 3
Rgb WarmRamp(int j) { return {Min63(3 * j), Min63(j + (j + 1) / 2), Min63((j + 1) / 2 + (j + 2) / 3)}; }

struct ModelLook {
  const ModelData* model;
  const char* name;
  const char* role;
  int (*entry)(const MeshObject& lit, int face);  // the face's entry in the palette below
  Rgb (*palette)(int entry);
};

// Scenes 2 to 4 light their models once, colour 16 + round(150 shade), and draw the stones and
// the letters in that entry, the bowl 64 entries up in its grey ramp; the figure is relit every
// frame towards the viewer and drawn in the warm ramp at round(150 shade) + 36.
int FaceColour(const MeshObject& lit, int face) { return lit.colour[face]; }
int FigureColour(const MeshObject& lit, int face) {
  const int c = RoundNearest(150 * static_cast<Real>(lit.shade[face])) + 36;
  return c < 63 ? c : 63;
}

const ModelLook looks[] = {
    {&modelStones, "stones", "the stone circle of scene 2", FaceColour, NoisyGrey},
    {&modelLetters, "letters", "the lettering of scene 3, drawn there as glass", FaceColour, OrangeRamp},
    {&modelBowl, "bowl", "the bowl of scene 4", FaceColour, NoisyGrey},
    {&modelFigure, "figure", "the turning figure of scene 4", FigureColour, WarmRamp},
};

// Show world (X, Y across, Z down, drawn as a left-handed frame) to the viewer's frame; from
// the stored triple (x, y, z), which the loader negates, that is (-x, z, y).
Vec3 ViewerPosition(const Vec3& world) { return {world.x, -world.z, -world.y}; }

std::string MaterialName(int entry) {
  char name[16];
  std::snprintf(name, sizeof name, "c%03d", entry);
  return name;
}

bool WriteMaterials(const ModelLook& look, const MeshObject& lit, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::set<int> entries;
  for (int f = 0; f < lit.faceCount; ++f) entries.insert(look.entry(lit, f));
  std::fprintf(file, "# %s: one material per palette entry its faces are drawn in\n", look.name);
  for (int e : entries) {
    const Rgb c = look.palette(e);
    std::fprintf(file, "newmtl %s\nKd %.4f %.4f %.4f\n", MaterialName(e).c_str(), c.r / 63.0, c.g / 63.0, c.b / 63.0);
  }
  return std::fclose(file) == 0;
}

void WriteFaces(std::FILE* file, const ModelLook& look, const MeshObject& lit) {
  for (int f = 0; f < lit.faceCount; ++f) {
    const uint16_t* k = lit.faces[f];
    const Vec3 a = ViewerPosition(lit.vertices[k[0]]), b = ViewerPosition(lit.vertices[k[1]]),
               c = ViewerPosition(lit.vertices[k[2]]);
    const Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z}, v = {c.x - a.x, c.y - a.y, c.z - a.z};
    const Vec3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    std::fprintf(file, "vn %.5f %.5f %.5f\n", n.x / length, n.y / length, n.z / length);
  }
  int current = -1;
  for (int f = 0; f < lit.faceCount; ++f) {
    const int entry = look.entry(lit, f);
    if (entry != current) std::fprintf(file, "usemtl %s\n", MaterialName(current = entry).c_str());
    const uint16_t* k = lit.faces[f];
    std::fprintf(file, "f %d//%d %d//%d %d//%d\n", k[0] + 1, f + 1, k[1] + 1, f + 1, k[2] + 1, f + 1);
  }
}

bool WriteObj(const ModelLook& look, const std::string& directory) {
  LoadModel(scratchSlot, *look.model);
  MeshObject& lit = meshObjects[scratchSlot];
  LightFaces(lit);
  ColourFromShade(lit);
  const std::string base = directory + "/" + look.name;
  if (!WriteMaterials(look, lit, base + ".mtl")) return false;
  std::FILE* file = std::fopen((base + ".obj").c_str(), "w");
  if (!file) return false;
  std::fprintf(file,
               "# %s, %s: %d vertices, %d faces; Y up, right-handed, fronts counter-clockwise: "
               "(x, y, z) = (X, -Z, -Y) of the show's world, where Z points down\n",
               look.name, look.role, lit.vertexCount, lit.faceCount);
  std::fprintf(file, "mtllib %s.mtl\no %s\n", look.name, look.name);
  for (int v = 0; v < lit.vertexCount; ++v) {
    const Vec3 p = ViewerPosition(lit.vertices[v]);
    std::fprintf(file, "v %g %g %g\n", p.x, p.y, p.z);
  }
  WriteFaces(file, look, lit);
  return std::fclose(file) == 0;
}

}  // namespace

bool ExportModelsObj(const char* directory) {
  const double shown = lightLength;
  if (lightLength == 0) lightLength = std::sqrt(0.2 * 0.2 + 0.5 * 0.5 + 1.5 * 1.5);  // before the start-up sets it
  bool ok = true;
  for (const ModelLook& look : looks) ok = WriteObj(look, directory) && ok;
  lightLength = shown;
  return ok;
}
