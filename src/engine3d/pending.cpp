// Temporary definitions so the engine's interface links while the bodies are written.
#include "engine3d/engine3d.h"

MeshObject meshObjects[meshSlots];
// Counts the leading slots in use; a restored state is refused if this exceeds meshSlots.
uint8_t objectCount = 0;
uint8_t solidMode = 0;
uint16_t gridIndex[gridSize][gridSize];
ParticleRing particleRings[maxRings];
uint8_t ringCount = 0;
Matrix4 camera;
// Zero means not yet set: ModelObjFiles then puts in the computed length while it lights the
// models, and puts the zero back afterwards.
double lightLength = 0;
uint8_t flareSprite[32][32];
DepthEntry depthList[depthCapacity];
uint16_t depthCount = 0;
CameraKey cameraTrack[maxCameraKeys];
uint8_t keyCount = 0;
// With any keys loaded, a restored value must lie from 1 to keyCount - 1, so four keys allow 1 to
// 3 and a single key allows none.
uint8_t currentKey = 0;

// The zero counts keep loops over the model from touching the null pointers.
const ModelData modelStones = {0, 0, nullptr, nullptr};
const ModelData modelLetters = {0, 0, nullptr, nullptr};
const ModelData modelBowl = {0, 0, nullptr, nullptr};
const ModelData modelFigure = {0, 0, nullptr, nullptr};

void FillGridIndex() {}
void GenerateGridFaces(int, GridWinding) {}
void LoadModel(int, const ModelData&) {}
void BuildParticleRings() {}
void SetIdentity(Matrix4&) {}
void MatMul(const Matrix4&, const Matrix4&, Matrix4&) {}
void RotateZ(Matrix4&, double) {}
// Returns false for every matrix and leaves the output unwritten, so the result must be checked
// before the output is read.
bool InvertAffine(const Matrix4&, Matrix4&) { return false; }
// Hands the point back unchanged whatever the matrix holds.
Vec3 TransformPoint(const Vec3& p, const Matrix4&) { return p; }
void ProjectVertex(const Vec3&, ProjectedVertex&) {}
void LightFaces(MeshObject&) {}
void LightFacesView(MeshObject&) {}
void ColourFromShade(MeshObject&) {}
void WalkEdge(int32_t, int32_t, int32_t, int32_t, int16_t*, int32_t) {}
void FillSolid(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void FillAdd(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void FillGlass(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void StampFlare(int32_t, int32_t, int32_t) {}
void BuildFlareSprite() {}
void SortDepthList() {}
void QuickSortRange(int32_t, int32_t) {}
void RenderScene2(const Matrix4&) {}
void RenderScene3(const Matrix4&) {}
void RenderScene4(const Matrix4&) {}
void RenderScene4View(const Matrix4&) {}
void LoadTrack(const Matrix4*, const uint16_t*, int) {}
void ShiftTrackZ(double) {}
void PrepareTrack() {}
void AdvanceCamera() {}
