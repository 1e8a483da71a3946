// Flat face lighting against the fixed light direction, and the standard colour rule.
#include "engine3d/engine3d.h"

#include "platform/runtime.h"

namespace {

// Its length is sqrt(0.04 + 0.25 + 2.25), about 1.594. Changing a component means changing
// lightLength and the same sum in ModelObjFiles.
constexpr double lightDir[3] = {0.2, 0.5, 1.5};  // not normalised; its length is lightLength

void LightFromPositions(MeshObject& object, const Vec3* positions) {
  for (int f = 0; f < object.faceCount; ++f) {
    const Vec3& p0 = positions[object.faces[f][0]];
    const Vec3& p1 = positions[object.faces[f][1]];
    const Vec3& p2 = positions[object.faces[f][2]];
    const Real ax = static_cast<Real>(p1.x) - p0.x, ay = static_cast<Real>(p1.y) - p0.y,
               az = static_cast<Real>(p1.z) - p0.z;
    const Real bx = static_cast<Real>(p2.x) - p0.x, by = static_cast<Real>(p2.y) - p0.y,
               bz = static_cast<Real>(p2.z) - p0.z;
    // Cross product of the edges leaving corner 0, so swapping two corners of a face flips the
    // sign of its shade.
    const Real nx = ay * bz - az * by;
    const Real ny = az * bx - ax * bz;
    const Real nz = ax * by - ay * bx;
    const Real dot = lightDir[0] * nx + lightDir[1] * ny + lightDir[2] * nz;
    const Real length = SquareRoot(nx * nx + ny * ny + nz * nz);
    // Dividing by both lengths leaves a cosine, so face size has no effect and shade stays within
    // -0.1 to 0.1. lightLength must be non-zero by now.
    object.shade[f] = static_cast<double>(dot / (lightLength * length) / 10);
  }
}

}  // namespace

void LightFaces(MeshObject& object) { LightFromPositions(object, object.vertices); }

// Writes the same shade array as LightFaces, so the later call wins.
void LightFacesView(MeshObject& object) { LightFromPositions(object, object.viewVertices); }

// Needs current shades, so light the object first. A normal along +z gives shade 0.0941 and colour
// 16 + 14 = 30; the full range is 1 to 31.
void ColourFromShade(MeshObject& object) {
  for (int f = 0; f < object.faceCount; ++f)
    object.colour[f] = static_cast<uint8_t>(16 + RoundNearest(150 * static_cast<Real>(object.shade[f])));
}
