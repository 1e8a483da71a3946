// The built-in models as Wavefront OBJ files with their materials, for inspection in any 3D
// viewer: Y up, right-handed, fronts counter-clockwise, each face coloured as its scene draws
// it, as file names and contents. Only the export option calls it; the show never writes files.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

#include "engine3d/engine3d.h"
#include "platform/runtime.h"

namespace {

constexpr int scratchSlot = 4;  // never drawn by a scene; the export lights the models here

struct ModelLook {
  const ModelData* model;
  const char* name;
  const char* role;
  int (*entry)(const MeshObject& lit, int face);  // the colour entry the renderer stores for the face
  uint8_t (ModelColours::*colours)[256][3];       // what each entry shows on screen
};

// Scenes 2 to 4 light their models once and store colour 16 + round(150 shade); the figure is
// relit every frame towards the viewer and stored as 128 + round(150 shade) + 36 (191 at most).
int FaceColour(const MeshObject& lit, int face) { return lit.colour[face]; }
int FigureColour(const MeshObject& lit, int face) {
  const int c = RoundNearest(150 * static_cast<Real>(lit.shade[face])) + 36;
  return c >= 63 ? 191 : 128 + c;
}

const ModelLook looks[] = {
    {&modelStones, "stones", "the stone circle of scene 2", FaceColour, &ModelColours::stones},
    {&modelLetters, "letters", "the lettering of scene 3, drawn there as glass", FaceColour, &ModelColours::letters},
    {&modelBowl, "bowl", "the bowl of scene 4", FaceColour, &ModelColours::bowl},
    {&modelFigure, "figure", "the turning figure of scene 4", FigureColour, &ModelColours::figure},
};

// Show world (X, Y across, Z down, drawn as a left-handed frame) to the viewer's frame; from
// the stored triple (x, y, z), which the loader negates, that is (-x, z, y).
Vec3 ViewerPosition(const Vec3& world) { return {world.x, -world.z, -world.y}; }

// printf onto the end of text.
[[gnu::format(printf, 2, 3)]] void Append(std::string& text, const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  if (n > 0) {
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(&text[at], static_cast<size_t>(n) + 1, format, again);
    text.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
  va_end(args);
}

std::string MaterialName(int entry) {
  char name[16];
  std::snprintf(name, sizeof name, "c%03d", entry);
  return name;
}

std::string Materials(const ModelLook& look, const MeshObject& lit, const ModelColours& colours) {
  std::string file;
  std::set<int> entries;
  for (int f = 0; f < lit.faceCount; ++f) entries.insert(look.entry(lit, f));
  Append(file, "# %s: one material per palette entry its faces are drawn in, as its scene shows it\n", look.name);
  for (int e : entries) {
    const uint8_t* c = (colours.*look.colours)[e];
    Append(file, "newmtl %s\nKd %.4f %.4f %.4f\n", MaterialName(e).c_str(), c[0] / 63.0, c[1] / 63.0, c[2] / 63.0);
  }
  return file;
}

void AppendFaces(std::string& file, const ModelLook& look, const MeshObject& lit) {
  for (int f = 0; f < lit.faceCount; ++f) {
    const uint16_t* k = lit.faces[f];
    const Vec3 a = ViewerPosition(lit.vertices[k[0]]), b = ViewerPosition(lit.vertices[k[1]]),
               c = ViewerPosition(lit.vertices[k[2]]);
    const Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z}, v = {c.x - a.x, c.y - a.y, c.z - a.z};
    const Vec3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    Append(file, "vn %.5f %.5f %.5f\n", n.x / length, n.y / length, n.z / length);
  }
  int current = -1;
  for (int f = 0; f < lit.faceCount; ++f) {
    const int entry = look.entry(lit, f);
    if (entry != current) Append(file, "usemtl %s\n", MaterialName(current = entry).c_str());
    const uint16_t* k = lit.faces[f];
    Append(file, "f %d//%d %d//%d %d//%d\n", k[0] + 1, f + 1, k[1] + 1, f + 1, k[2] + 1, f + 1);
  }
}

void AddModel(const ModelLook& look, const ModelColours& colours, std::vector<ModelFile>& files) {
  LoadModel(scratchSlot, *look.model);
  MeshObject& lit = meshObjects[scratchSlot];
  LightFaces(lit);
  ColourFromShade(lit);
  const std::string base = look.name;
  files.push_back({base + ".mtl", Materials(look, lit, colours)});
  std::string file;
  Append(file,
               "# %s, %s: %d vertices, %d faces; Y up, right-handed, fronts counter-clockwise: "
               "(x, y, z) = (X, -Z, -Y) of the show's world, where Z points down\n",
               look.name, look.role, lit.vertexCount, lit.faceCount);
  Append(file, "mtllib %s.mtl\no %s\n", look.name, look.name);
  for (int v = 0; v < lit.vertexCount; ++v) {
    const Vec3 p = ViewerPosition(lit.vertices[v]);
    Append(file, "v %g %g %g\n", p.x, p.y, p.z);
  }
  AppendFaces(file, look, lit);
  files.push_back({base + ".obj", std::move(file)});
}

}  // namespace

std::vector<ModelFile> ModelObjFiles(const ModelColours& colours) {
  const double shown = lightLength;
  if (lightLength == 0) lightLength = std::sqrt(0.2 * 0.2 + 0.5 * 0.5 + 1.5 * 1.5);  // before the start-up sets it
  std::vector<ModelFile> files;
  for (const ModelLook& look : looks) AddModel(look, colours, files);
  lightLength = shown;
  return files;
}
