// The slot renderer: one pipeline (invert the camera, project every vertex, select faces,
// collect and sort depth entries, draw in three layered walks) shaped by a variant. Knows slot
// roles only through the walks and colour offsets; which scene uses which variant it does not.
#include "engine3d/engine3d.h"

#include "platform/runtime.h"

namespace {

constexpr int skySlot = 2, groundSlot = 0, modelSlot = 1, figureSlot = 3;
constexpr uint8_t ringKindBase = 7;

void AppendEntry(uint8_t kind, int32_t index, double key) {
  depthList[depthCount] = {kind, index, key};  // capacity is not checked: scenes stay far below
  ++depthCount;
}

// Screen differences in 32-bit wrap-around arithmetic, as the integer unit computes them.
int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Flattened (as CollectFaces): the face keys are the next most of a 3D frame's arithmetic.
[[gnu::flatten]] Real SquaredDistance(const Vec3& c, Real x, Real y, Real z) {
  const Real dz = z - c.z, dx = x - c.x, dy = y - c.y;
  return dz * dz + dx * dx + dy * dy;
}

void CollectRingPoints(const Matrix4& inverse, const Vec3& eye) {
  for (int g = 0; g < ringCount; ++g) {
    ParticleRing& ring = particleRings[g];
    Matrix4 ringToView;
    MatMul(inverse, ring.matrix, ringToView);
    for (int k = 0; k < ring.count; ++k) {
      const Vec3 view = TransformPoint(ring.points[k], ringToView);
      if (view.z <= nearDistance) continue;
      RingPoint& out = ring.projected[k];
      out.sx = ProjectCoordinate(view.x, view.z) + screenCentreX;
      out.sy = screenCentreY - ProjectCoordinate(view.y, view.z);
      // Ring-space position: the ring's own turn does not change the key.
      const Real ex = static_cast<Real>(eye.x) - ring.points[k].x;
      const Real ey = static_cast<Real>(eye.y) - ring.points[k].y;
      const Real ez = static_cast<Real>(eye.z) - ring.points[k].z;
      out.distSq = RoundNearest(ex * ex + ey * ey + ez * ez);
      AppendEntry(static_cast<uint8_t>(ringKindBase + g), k, out.distSq);
    }
  }
}

void ProjectObject(MeshObject& object, const Matrix4& modelToView, bool storeView) {
  ProjectVertices(object.vertices, object.vertexCount, modelToView,
                  storeView ? object.viewVertices : nullptr, object.projected);
}

// Seen from the camera with the light at the viewer's side.
void RelightFigure(MeshObject& object) {
  LightFacesView(object);
  for (int f = 0; f < object.faceCount; ++f) {
    const int32_t c = RoundNearest(150 * static_cast<Real>(object.shade[f])) + 36;
    object.colour[f] = static_cast<uint8_t>(c >= 63 ? 191 : 128 + c);
  }
}

bool InGuard(const ProjectedVertex& p, const RendererVariant& variant) {
  return variant.guardLeft <= p.sx && p.sx < variant.guardRight && variant.guardTop <= p.sy &&
         p.sy < variant.guardBottom;
}

bool FaceVisible(const ProjectedVertex& a, const ProjectedVertex& b, const ProjectedVertex& c,
                 const RendererVariant& variant) {
  if (a.behind || b.behind || c.behind) return false;
  if (!InGuard(a, variant) && !InGuard(b, variant) && !InGuard(c, variant)) return false;
  // Counter-clockwise on the screen (rows downward) survives; zero area does not.
  const int32_t turn = Sub(Mul(Sub(c.sx, a.sx), Sub(b.sy, a.sy)), Mul(Sub(b.sx, a.sx), Sub(c.sy, a.sy)));
  if (turn <= 0) return false;
  const int32_t limit = variant.sizeLimit;
  return AbsInt(Sub(a.sx, b.sx)) < limit && AbsInt(Sub(b.sx, c.sx)) < limit &&
         AbsInt(Sub(c.sx, a.sx)) < limit && AbsInt(Sub(a.sy, b.sy)) < limit &&
         AbsInt(Sub(b.sy, c.sy)) < limit && AbsInt(Sub(c.sy, a.sy)) < limit;
}

[[gnu::flatten]] void CollectFaces(int slot, const Vec3& eye, const RendererVariant& variant) {
  const MeshObject& object = meshObjects[slot];
  const Vec3* keyPositions = variant.viewKeys ? object.viewVertices : object.vertices;
  for (int f = 0; f < object.faceCount; ++f) {
    const uint16_t* corners = object.faces[f];
    if (!FaceVisible(object.projected[corners[0]], object.projected[corners[1]],
                     object.projected[corners[2]], variant))
      continue;
    const Vec3& p0 = keyPositions[corners[0]];
    const Vec3& p1 = keyPositions[corners[1]];
    const Vec3& p2 = keyPositions[corners[2]];
    const Real mx = DivideByThree(static_cast<Real>(p0.x) + p1.x + p2.x);
    const Real my = DivideByThree(static_cast<Real>(p0.y) + p1.y + p2.y);
    const Real mz = DivideByThree(static_cast<Real>(p0.z) + p1.z + p2.z);
    AppendEntry(static_cast<uint8_t>(slot), f, static_cast<double>(SquaredDistance(eye, mx, my, mz)));
  }
}

using FillFunction = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t);

void DrawFace(const DepthEntry& entry, uint8_t offset, FillFunction fill) {
  const MeshObject& object = meshObjects[entry.kind];
  const uint16_t* corners = object.faces[entry.index];
  const ProjectedVertex& a = object.projected[corners[0]];
  const ProjectedVertex& b = object.projected[corners[1]];
  const ProjectedVertex& c = object.projected[corners[2]];
  fill(a.sx, a.sy, b.sx, b.sy, c.sx, c.sy, static_cast<uint8_t>(object.colour[entry.index] + offset));
}

// Each walk runs far to near over the whole sorted list and draws only its own kinds.
void DrawSlotWalk(int slot, uint8_t offset, FillFunction fill) {
  for (int e = depthCount - 1; e >= 0; --e)
    if (depthList[e].kind == slot) DrawFace(depthList[e], offset, fill);
}

void DrawModelWalk(const RendererVariant& variant) {
  for (int e = depthCount - 1; e >= 0; --e) {
    const DepthEntry& entry = depthList[e];
    if (entry.kind == modelSlot || (variant.walk3DrawsObject3 && entry.kind == figureSlot)) {
      FillFunction fill = FillSolid;
      if (variant.walk3Fill == Walk3Fill::glass) fill = FillGlass;
      if (variant.walk3Fill == Walk3Fill::bySolidMode && solidMode == 0) fill = FillAdd;
      DrawFace(entry, variant.modelOffset, fill);
    } else if (variant.rings && entry.kind >= ringKindBase && solidMode == 1) {
      const RingPoint& point = particleRings[entry.kind - ringKindBase].projected[entry.index];
      StampFlare(point.sx, point.sy, point.distSq);
    }
  }
}

}  // namespace

void RenderSlots(const Matrix4& cameraMatrix, const RendererVariant& variant, bool ringsNow) {
  if (objectCount == 0 && !variant.emptyStillDrawsRings) return;
  const Matrix4 view = cameraMatrix;
  const Vec3 eye = {view.m[3][0], view.m[3][1], view.m[3][2]};
  depthCount = 0;
  Matrix4 inverse;
  if (!InvertAffine(view, inverse)) return;  // singular camera: this frame draws nothing
  if (variant.rings && ringsNow && solidMode == 1 && ringCount > 0)
    CollectRingPoints(inverse, eye);
  Matrix4 modelToView[meshSlots];
  for (int i = 0; i < objectCount; ++i) MatMul(inverse, meshObjects[i].matrix, modelToView[i]);
  for (int i = 0; i < objectCount; ++i) ProjectObject(meshObjects[i], modelToView[i], variant.viewSpace);
  if (variant.viewSpace && objectCount > figureSlot) RelightFigure(meshObjects[figureSlot]);
  for (int i = 0; i < objectCount; ++i) CollectFaces(i, eye, variant);
  SortDepthList();
  DrawSlotWalk(skySlot, variant.skyOffset, FillSolid);
  DrawSlotWalk(groundSlot, variant.groundOffset, FillSolid);
  DrawModelWalk(variant);
}
