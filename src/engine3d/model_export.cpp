// The built-in models as Wavefront OBJ text, for inspection in any 3D viewer. Only the
// export option calls it; the show never writes files.
#include <cstdio>
#include <string>

#include "engine3d/engine3d.h"

namespace {

bool WriteObj(const ModelData& model, const std::string& path, const char* name) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fprintf(file, "# %s: %d vertices, %d faces, as stored (the loader negates them)\no %s\n", name,
               model.vertexCount, model.faceCount, name);
  for (int v = 0; v < model.vertexCount; ++v)
    std::fprintf(file, "v %d %d %d\n", model.vertices[v][0], model.vertices[v][1], model.vertices[v][2]);
  for (int f = 0; f < model.faceCount; ++f)  // OBJ counts vertices from 1
    std::fprintf(file, "f %d %d %d\n", model.faces[f][0] + 1, model.faces[f][1] + 1, model.faces[f][2] + 1);
  return std::fclose(file) == 0;
}

}  // namespace

bool ExportModelsObj(const char* directory) {
  const std::string dir = directory;
  bool ok = WriteObj(modelStones, dir + "/stones.obj", "stones");
  ok = WriteObj(modelLetters, dir + "/letters.obj", "letters") && ok;
  ok = WriteObj(modelBowl, dir + "/bowl.obj", "bowl") && ok;
  ok = WriteObj(modelFigure, dir + "/figure.obj", "figure") && ok;
  return ok;
}
