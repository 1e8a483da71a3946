// The flat-shaded software 3D engine: meshes, transforms and lighting, rasterizers, depth
// sort, the slot renderer and the camera track. Draws only into frameBuffer; knows no scene
// and no clock: the scenes pass their variants and their clock in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------
// Mesh data and object model

// 4x4 doubles, row-major m[row][col], row vectors (p' = p x M): rows 0..2 the images of the
// X, Y, Z axes, row 3 the translation; column 3 is (0, 0, 0, 1) in every matrix built.
struct Matrix4 {
  double m[4][4];
};

struct Vec3 {
  double x, y, z;
};

struct ProjectedVertex {
  int32_t sx;      // screen column (centre 320)
  int32_t sy;      // screen row (centre 200, rows grow downward)
  uint8_t behind;  // 1: camera-space z <= 0.1, sx/sy keep their old values
};

constexpr int maxVertices = 1000;
constexpr int maxFaces = 1500;

struct MeshObject {
  uint16_t vertexCount;                   // vertices in use, 0..1000
  uint16_t faceCount;                     // faces in use, 0..1500
  Vec3 vertices[maxVertices];             // model-space positions
  double shade[maxFaces];                 // cos(normal, light) / 10, -0.1..0.1
  uint8_t colour[maxFaces];               // palette index before the renderer's per-slot offset
  uint16_t faces[maxFaces][3];            // corner vertex indices, in winding order
  Matrix4 matrix;                         // object-to-world
  ProjectedVertex projected[maxVertices]; // this frame's projection
  Vec3 viewVertices[maxVertices];         // this frame's camera-space positions (scene 4 only)
};

constexpr int meshSlots = 5;

// Grid meshes of 20 x 20 vertices, vertex 20q + r at row q, column r.
constexpr int gridSize = 20;
constexpr int gridVertices = gridSize * gridSize;                  // 400
constexpr int gridFaces = 2 * (gridSize - 1) * (gridSize - 1);    // 722

enum GridWinding : uint8_t {
  skyWinding,     // domes, object 2: seen from inside below
  groundWinding,  // grounds, object 0: seen from above
};
void FillGridIndex();  // gridIndex[q][r] := 20q + r
// Sets faceCount to 722 and writes the grid faces from gridIndex, cell (19,19) first.
void GenerateGridFaces(int slot, GridWinding winding);

// A built-in model: signed 16-bit vertex triples, unsigned 16-bit face triples.
struct ModelData {
  uint16_t vertexCount;
  uint16_t faceCount;
  const int16_t (*vertices)[3];
  const uint16_t (*faces)[3];
};
extern const ModelData modelStones;   // 600 / 900: the stone circle (scene 2, object 1)
extern const ModelData modelLetters;  // 574 / 777: four lines of lettering (scene 3, object 1)
extern const ModelData modelBowl;     // 311 / 541: shell, spokes and pole (scene 4, object 1)
extern const ModelData modelFigure;   // 96 / 188: branching figure (scene 4, object 3)

// Copies counts and faces and stores each vertex negated; matrix, shade, colour untouched.
void LoadModel(int slot, const ModelData& model);

struct RingPoint {
  int32_t sx, sy;  // screen position of the current frame
  int32_t distSq;  // rounded squared distance from the camera (ring-space point)
};

constexpr int maxRingPoints = 50;
struct ParticleRing {
  uint16_t count;                    // points in use, 0..50
  Vec3 points[maxRingPoints];        // ring space
  Matrix4 matrix;                    // ring-to-world
  RingPoint projected[maxRingPoints];
};

constexpr int maxRings = 2;

// The engine's state lives in the records of this header, every field commented once; the
// names the show uses are references into them. ResetEngine3d puts all back to power-on.
struct MeshSlots {
  MeshObject meshObjects[meshSlots];        // slots 0..4; the slot number is the layer role
  uint8_t objectCount;                      // slots 0..objectCount-1 are drawn (3 or 4)
  uint8_t solidMode;                        // scene 2: 1 solid stones + rings, 0 additive, no rings
  uint16_t gridIndex[gridSize][gridSize];   // gridIndex[q][r] = 20q + r once filled
  ParticleRing particleRings[maxRings];     // built at start-up; scene 2 turns them
  uint8_t ringCount;                        // rings drawn by scene 2 (2 after BuildParticleRings)
};
extern MeshSlots meshSlotsState;
inline constexpr auto& meshObjects = meshSlotsState.meshObjects;
inline constexpr auto& objectCount = meshSlotsState.objectCount;
inline constexpr auto& solidMode = meshSlotsState.solidMode;
inline constexpr auto& gridIndex = meshSlotsState.gridIndex;
inline constexpr auto& particleRings = meshSlotsState.particleRings;
inline constexpr auto& ringCount = meshSlotsState.ringCount;
void ResetMeshSlots();  // all zero

void BuildParticleRings();  // both rings; ringCount = 2

// ---------------------------------------------------------------------------------------
// Transform, lighting and projection

struct ViewState {
  Matrix4 camera;      // camera-to-world: rows right, up, forward, then position
  double lightLength;  // length of the light direction (0.2, 0.5, 1.5): sqrt(2.54); 0 until set
};
extern ViewState viewState;
inline constexpr auto& camera = viewState.camera;
inline constexpr auto& lightLength = viewState.lightLength;
void ResetViewState();  // all zero

constexpr double nearDistance = 0.1;  // camera-space z at or below this is behind
constexpr int32_t focalLength = 512;
constexpr int32_t screenCentreX = 320;
constexpr int32_t screenCentreY = 200;

void SetIdentity(Matrix4& M);
void MatMul(const Matrix4& A, const Matrix4& B, Matrix4& R);  // R := B x A; R may alias A or B
void RotateZ(Matrix4& M, double angle);                         // M := Rz x M
bool InvertAffine(const Matrix4& M, Matrix4& R);               // false on determinant exactly 0
Vec3 TransformPoint(const Vec3& p, const Matrix4& M);
// The double arithmetic ProjectVertices takes where Real is in software: the same point, or
// false where it leaves the point to the extended sums.
bool TransformPointInDoubles(const Vec3& p, const Matrix4& M, Vec3& out);
void ProjectVertex(const Vec3& view, ProjectedVertex& out);    // leaves sx/sy when behind
int32_t ProjectCoordinate(double v, double z);
// Transforms and projects points[0..count-1]; views, unless null, receives the view points.
void ProjectVertices(const Vec3* points, int count, const Matrix4& M, Vec3* views,
                     ProjectedVertex* out);  // RoundNearest(focalLength * v / z), z > 0

void LightFaces(MeshObject& object);      // shade from model-space vertices
void LightFacesView(MeshObject& object);  // shade from viewVertices
void ColourFromShade(MeshObject& object); // colour := 16 + round(150 * shade)

// ---------------------------------------------------------------------------------------
// Polygon rasterizers

constexpr int edgeRows = 401;
using EdgeTable = int16_t[edgeRows];  // one x per row, rows 0..400

struct FlareTable {
  uint8_t flareSprite[32][32];  // light-spot brightness, peak 22 at [16][16], 379 non-zero once built
};
extern FlareTable flareTable;
inline constexpr auto& flareSprite = flareTable.flareSprite;
void ResetFlareTable();  // all zero, as before BuildFlareSprite

void WalkEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t* table, int32_t lastRow);
void FillSolid(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint8_t colour);
void FillAdd(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             uint8_t colour);
void FillGlass(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint8_t colour);
void StampFlare(int32_t cx, int32_t cy, int32_t distSq);
void BuildFlareSprite();  // the 32x32 light-spot brightness table

// ---------------------------------------------------------------------------------------
// Depth sorting

struct DepthEntry {
  uint8_t kind;   // mesh slot 0..4, or 7 + ring number for a ring point
  int32_t index;  // face number or ring point number
  double key;     // squared distance from the camera
};

constexpr int depthCapacity = 8000;
struct DepthState {
  DepthEntry depthList[depthCapacity];  // this frame's faces and spots; unchecked, scenes stay < 2400
  uint16_t depthCount;                  // entries in use this frame
};
extern DepthState depthState;
inline constexpr auto& depthList = depthState.depthList;
inline constexpr auto& depthCount = depthState.depthCount;
void ResetDepthState();  // all zero

void SortDepthList();
void QuickSortRange(int32_t lo, int32_t hi);  // ascending key, middle pivot, not stable

// ---------------------------------------------------------------------------------------
// Slot renderer: draws the slots (and the rings) into frameBuffer as the variant says; no
// clear, no presentation, no palette. The scenes own their variants.

enum class Walk3Fill : uint8_t { bySolidMode, glass, solid };

struct RendererVariant {
  bool emptyStillDrawsRings;  // objectCount 0 returns at once unless set
  bool rings;                 // scene 2's light spots
  bool viewSpace;             // store viewVertices and relight object 3
  bool viewKeys;              // face keys from viewVertices
  int32_t guardLeft, guardTop, guardRight, guardBottom;  // right and bottom exclusive
  int32_t sizeLimit;          // an edge extent of this much or more drops the face
  uint8_t skyOffset, groundOffset, modelOffset;  // added to face colours, mod 256
  Walk3Fill walk3Fill;        // how the model walk fills slot 1 (and slot 3)
  bool walk3DrawsObject3;     // the model walk also draws slot 3
};

// ringsNow: the caller's say whether the rings are collected this frame at all.
void RenderSlots(const Matrix4& cameraMatrix, const RendererVariant& variant, bool ringsNow);

// ---------------------------------------------------------------------------------------
// Camera key track

struct CameraKey {
  Matrix4 keyMatrix;  // the camera at this key
  Matrix4 slope;      // per-tick change from the previous key (unused for key 0)
  uint16_t time;      // sceneClock value, strictly increasing along the track
};

constexpr int maxCameraKeys = 50;
struct CameraTrackState {
  CameraKey cameraTrack[maxCameraKeys];  // the running scene's keys; slots past keyCount unused
  uint8_t keyCount;    // keys in use, >= 2 once loaded; 0: no track
  uint8_t currentKey;  // key ending the camera's segment, 1..keyCount-1
};
extern CameraTrackState cameraTrackState;
inline constexpr auto& cameraTrack = cameraTrackState.cameraTrack;
inline constexpr auto& keyCount = cameraTrackState.keyCount;
inline constexpr auto& currentKey = cameraTrackState.currentKey;
void ResetCameraTrack();  // all zero: no track

// Loads a scene's key table: keyMatrix/time of keys 0..count-1, keyCount, currentKey = 1 and
// camera = matrices[0]. The caller then calls PrepareTrack (after ShiftTrackZ in scene 4).
void LoadTrack(const Matrix4* matrices, const uint16_t* times, int count);
void ShiftTrackZ(double dz);  // keyMatrix[3][2] += dz for every loaded key; camera untouched
void PrepareTrack();
void AdvanceCamera(int32_t clock);  // once per presented frame, clock = the scene's tick count

void ResetEngine3d();  // every record of the engine
// A save state's part of this layer (its _state.cpp): false from a restore when the state is
// not whole or a value is out of range.
struct StateWriter;
struct StateReader;
void SaveEngine3dState(StateWriter& w);
bool RestoreEngine3dState(StateReader& r);

// ---------------------------------------------------------------------------------------
// Inspection

// The four built-in models as Wavefront OBJ files (stones, letters, bowl, figure, each .obj
// with its .mtl), as names and contents: Y up, right-handed, counter-clockwise fronts, faces in
// stored order, each face's material the colour entry the renderer stores for it.
struct ModelFile {
  std::string name;  // "stones.obj", "stones.mtl", ...
  std::string text;
};
// Per model, rgb[e] (6-bit DAC levels 0..63): what a face stored with colour entry e shows on
// screen; the scenes know it, the export writes it as the material's colour.
struct ModelColours {
  uint8_t stones[256][3], letters[256][3], bowl[256][3], figure[256][3];
};
std::vector<ModelFile> ModelObjFiles(const ModelColours& colours);
