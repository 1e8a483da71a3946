// The built-in models as Wavefront OBJ text, for inspection in any 3D viewer. Only the
// export option calls it; the show never writes files.
#include <cstdio>
#include <string>

#include "engine3d/engine3d.h"

namespace {
void AppendLine(std::string& text, const char* tag, int a, int b, int c) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %d %d %d\n", tag, a, b, c);
  text += line;
}
}  // namespace

std::string ModelObjText(const ModelData& model, const char* name) {
  std::string text = "# " + std::string(name) + ": " + std::to_string(model.vertexCount) + " vertices, " +
                     std::to_string(model.faceCount) + " faces, as stored (the loader negates them)\no " + name + "\n";
  for (int v = 0; v < model.vertexCount; ++v)
    AppendLine(text, "v", model.vertices[v][0], model.vertices[v][1], model.vertices[v][2]);
  for (int f = 0; f < model.faceCount; ++f)  // OBJ counts vertices from 1
    AppendLine(text, "f", model.faces[f][0] + 1, model.faces[f][1] + 1, model.faces[f][2] + 1);
  return text;
}
