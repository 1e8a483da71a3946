// The built-in models: counts, index ranges, areas, windings and extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "test_support.h"

namespace {

// Checks the built-in models both as stored tables and through the code that consumes them:
// LoadModel, ModelObjFiles and RenderScene3. Corner and the vector helpers feed the geometric
// checks, where FacePart splits a model into connected parts and InwardFaces casts rays within
// each part. ReadObj parses the exported text back so it can be compared with the stored model
// after Turned. Loading writes to the shared meshObjects, so the render test empties the slots
// before it starts.
struct V {
  double x, y, z;
};
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Reads the stored corner, whose signs are opposite to those LoadModel puts in a mesh slot.
V Corner(const ModelData& m, int face, int k) {
  const int16_t* p = m.vertices[m.faces[face][k]];
  return {double(p[0]), double(p[1]), double(p[2])};
}

// Ray-triangle crossing (Moller-Trumbore), strictly in front of the origin.
bool Crosses(V origin, V dir, V a, V b, V c) {
  // Solves origin + s * dir = a + u * e1 + v * e2. The hit lies inside the triangle when u and v
  // are not negative and their sum is at most 1.
  const V e1 = Sub(b, a), e2 = Sub(c, a), p = Cross(dir, e2);
  const double det = Dot(e1, p);
  // A determinant near zero means the ray runs parallel to the face, or the face has no area; it
  // counts as a miss and avoids the division.
  if (std::fabs(det) < 1e-12) return false;
  const V t = Sub(origin, a);
  const double u = Dot(t, p) / det;
  if (u < 0 || u > 1) return false;
  const V q = Cross(t, e1);
  const double v = Dot(dir, q) / det;
  if (v < 0 || u + v > 1) return false;
  return Dot(e2, q) / det > 1e-9;
}

// Parts of a model: faces joined through shared vertices.
std::vector<int> FacePart(const ModelData& m) {
  std::vector<int> root(m.vertexCount);
  for (int v = 0; v < m.vertexCount; ++v) root[v] = v;
  // Follows parents up to the set's root, which is its own parent, and shortens the path on the
  // way by pointing vertices at their grandparents.
  auto find = [&](int v) {
    while (root[v] != v) v = root[v] = root[root[v]];
    return v;
  };
  for (int f = 0; f < m.faceCount; ++f)
    for (int k = 1; k < 3; ++k) root[find(m.faces[f][k])] = find(m.faces[f][0]);
  std::vector<int> part(m.faceCount);
  // Roots are read only after all faces are joined, because a later face can merge two sets and
  // change the root of an earlier one.
  for (int f = 0; f < m.faceCount; ++f) part[f] = find(m.faces[f][0]);
  return part;
}

// Faces whose normal (b - a) x (c - a) leads into their own part: a point just off the face
// along its normal sees an odd number of the part's faces along a ray. Parts may rest on
// or pass into each other, so each is judged on its own.
int InwardFaces(const ModelData& m) {
  const std::vector<int> part = FacePart(m);
  int inward = 0;
  for (int f = 0; f < m.faceCount; ++f) {
    const V a = Corner(m, f, 0), b = Corner(m, f, 1), c = Corner(m, f, 2);
    const V n = Cross(Sub(b, a), Sub(c, a));
    // A face without area gives length 0 and NaN coordinates, for which Crosses reports no hits.
    // It would pass as outward here, so the separate area check in the calling test is needed.
    const double length = std::sqrt(Dot(n, n));
    const V unit = {n.x / length, n.y / length, n.z / length};
    // Starts at the face's centroid, 0.01 along the normal, so the point is clearly on one side of
    // the face.
    const V origin = {(a.x + b.x + c.x) / 3 + 0.01 * unit.x, (a.y + b.y + c.y) / 3 + 0.01 * unit.y,
                      (a.z + b.z + c.z) / 3 + 0.01 * unit.z};
    const V dir = {unit.x + 0.0123, unit.y + 0.0371, unit.z + 0.0257};  // off any edge
    int hits = 0;
    for (int g = 0; g < m.faceCount; ++g)
      if (g != f && part[g] == part[f] && Crosses(origin, dir, Corner(m, g, 0), Corner(m, g, 1), Corner(m, g, 2))) ++hits;
    // On a closed box, a ray leaving through an outward face meets no other face, while one
    // heading inward meets the far side once and adds 1.
    inward += hits % 2;
  }
  return inward;
}

struct Extent {
  double min[3], max[3];
};

// Measures the model after LoadModel, so stored minima come back as maxima with the sign changed.
// Overwrites mesh slot 0.
Extent LoadedExtent(const ModelData& m) {
  LoadModel(0, m);
  Extent e = {{1e9, 1e9, 1e9}, {-1e9, -1e9, -1e9}};
  for (int v = 0; v < meshObjects[0].vertexCount; ++v) {
    const double c[3] = {meshObjects[0].vertices[v].x, meshObjects[0].vertices[v].y,
                         meshObjects[0].vertices[v].z};
    for (int k = 0; k < 3; ++k) {
      e.min[k] = std::min(e.min[k], c[k]);
      e.max[k] = std::max(e.max[k], c[k]);
    }
  }
  return e;
}

// The name is also the stem of the exported .obj and .mtl files and the object name inside them.
struct ModelCase {
  const char* name;
  const ModelData* model;
  int vertices, faces;
};
const ModelCase models[] = {{"stones", &modelStones, 600, 900},
                            {"letters", &modelLetters, 574, 777},
                            {"bowl", &modelBowl, 311, 541},
                            {"figure", &modelFigure, 96, 188}};

}  // namespace

TEST(Models, CountsIndicesAreasAndOutwardWindings) {
  for (const ModelCase& c : models) {
    const ModelData& m = *c.model;
    EXPECT_EQ(m.vertexCount, c.vertices) << c.name;
    EXPECT_EQ(m.faceCount, c.faces) << c.name;
    for (int f = 0; f < m.faceCount; ++f) {
      // This has to be fatal: Corner uses the index to read the vertex table in the next
      // statement.
      for (int k = 0; k < 3; ++k) ASSERT_LT(m.faces[f][k], m.vertexCount) << c.name << " " << f;
      const V n = Cross(Sub(Corner(m, f, 1), Corner(m, f, 0)), Sub(Corner(m, f, 2), Corner(m, f, 0)));
      EXPECT_GT(Dot(n, n), 0) << c.name << " face " << f;
    }
    EXPECT_EQ(InwardFaces(m), 0) << c.name;
  }
}

TEST(Models, LoadedExtents) {
  const Extent stones = LoadedExtent(modelStones);
  EXPECT_GE(stones.min[0], -1000);
  EXPECT_LE(stones.max[0], 1000);
  EXPECT_GE(stones.min[1], -1000);
  EXPECT_LE(stones.max[1], 1000);
  EXPECT_EQ(stones.min[2], -268);
  // Block 0 is stored down to z = -300, which loading turns into the maximum of 300.
  EXPECT_EQ(stones.max[2], 300);

  const Extent letters = LoadedExtent(modelLetters);
  const double want[2][3] = {{-507, -117, 132}, {127, 6219, 213}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(letters.min[k], want[0][k]) << k;
    EXPECT_EQ(letters.max[k], want[1][k]) << k;
  }

  // The bowl stands tipped, so "across" is its widest span (the rim's diameter), not an
  // extent along the world's axes; it is level along its tipping axis.
  const Extent bowl = LoadedExtent(modelBowl);
  // Compares each pair of stored vertices once. Using the stored values is enough, since negating
  // all coordinates leaves distances unchanged.
  double widest = 0;
  for (int a = 0; a < modelBowl.vertexCount; ++a)
    for (int b = 0; b < a; ++b) {
      double d2 = 0;
      for (int k = 0; k < 3; ++k) d2 += std::pow(static_cast<double>(modelBowl.vertices[a][k]) - modelBowl.vertices[b][k], 2);
      widest = std::max(widest, std::sqrt(d2));
    }
  EXPECT_NEAR(widest, 18000, 500);
  EXPECT_NEAR(bowl.max[1] - bowl.min[1], 18000, 500);

  const Extent figure = LoadedExtent(modelFigure);
  EXPECT_NEAR(figure.max[2] - figure.min[2], 1000, 100);
}

TEST(Models, StonesAreBoxesBuiltAsDescribed) {
  // Vertices 4 to 7 repeat 0 to 3 at y = -985 instead of -925, which makes a block 100 wide, 60
  // deep and 300 high.
  const int16_t block0[8][3] = {{-50, -925, 0},  {50, -925, 0},  {50, -925, -300},  {-50, -925, -300},
                                {-50, -985, 0},  {50, -985, 0},  {50, -985, -300},  {-50, -985, -300}};
  for (int v = 0; v < 8; ++v)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(modelStones.vertices[v][k], block0[v][k]);
  const uint16_t order[12][3] = {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 1}, {1, 5, 6}, {1, 6, 2},
                                 {2, 6, 7}, {2, 7, 3}, {3, 7, 4}, {3, 4, 0}, {4, 7, 6}, {4, 6, 5}};
  // Blocks share no vertices, so block b is the same pattern offset by 8 * b: face 0 of block 2 is
  // 16, 17, 18. The 75 blocks account for all 600 vertices and 900 faces.
  for (int b = 0; b < 75; ++b)
    for (int f = 0; f < 12; ++f)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(modelStones.faces[12 * b + f][k], 8 * b + order[f][k]);
  // Upright k is upright 0 turned by -12k degrees; lintel 36 is axis-aligned on -x.
  const double a = -12 * 7 * M_PI / 180;
  // Turns vertex 0 of block 0, (-50, -925), by -84 degrees, giving about (-925.2, -47.0). The
  // tolerance of 0.5 allows for rounding to whole units.
  EXPECT_NEAR(modelStones.vertices[8 * 7][0], -50 * std::cos(a) + 925 * std::sin(a), 0.5);
  EXPECT_NEAR(modelStones.vertices[8 * 7][1], -50 * std::sin(a) - 925 * std::cos(a), 0.5);
  int16_t lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768};
  for (int v = 8 * 36; v < 8 * 37; ++v)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], modelStones.vertices[v][k]);
      hi[k] = std::max(hi[k], modelStones.vertices[v][k]);
    }
  EXPECT_EQ(lo[0], -995);
  EXPECT_EQ(hi[0], -925);
  EXPECT_EQ(lo[1], -100);
  EXPECT_EQ(hi[1], 100);
  EXPECT_EQ(lo[2], 0);
  EXPECT_EQ(hi[2], 40);
}

// An exported OBJ and its materials, read back.
struct ObjFile {
  std::string header, mtllib, object;
  std::vector<V> vertices, normals;
  std::vector<std::array<int, 3>> faces;  // 0-based vertex indices
  std::vector<int> faceNormals;            // 0-based, one per face
  std::vector<std::string> faceMaterials;
  std::map<std::string, V> materials;      // Kd
};

std::string TextOf(const std::vector<ModelFile>& files, const std::string& name) {
  for (const ModelFile& file : files)
    if (file.name == name) return file.text;
  // A fatal assertion cannot be used in a function that returns a value, so a missing file is
  // recorded here and the caller goes on with empty text.
  ADD_FAILURE() << "no " << name;
  return {};
}

ObjFile ReadObj(const std::vector<ModelFile>& files, const std::string& name) {
  ObjFile obj;
  std::istringstream in(TextOf(files, name + ".obj"));
  std::string line, material;
  std::getline(in, obj.header);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    V p{};
    if (kind == "mtllib") words >> obj.mtllib;
    else if (kind == "o") words >> obj.object;
    else if (kind == "v" && words >> p.x >> p.y >> p.z) obj.vertices.push_back(p);
    else if (kind == "vn" && words >> p.x >> p.y >> p.z) obj.normals.push_back(p);
    else if (kind == "usemtl") words >> material;
    else if (kind == "f") {
      std::array<int, 3> f{};
      int n[3] = {};
      char slash;
      // A corner reads as vertex//normal, so the two slash reads consume the separator. Indices in
      // the file count from 1, hence the subtractions below; only the first corner's normal is
      // kept for the face.
      for (int k = 0; k < 3; ++k) words >> f[k] >> slash >> slash >> n[k];
      obj.faces.push_back({f[0] - 1, f[1] - 1, f[2] - 1});
      obj.faceNormals.push_back(n[0] - 1);
      // A usemtl line stays in force until the next one, so each face takes the latest name read.
      obj.faceMaterials.push_back(material);
    }
  }
  // The material file can be opened only now, because its name comes from the mtllib line of the
  // OBJ.
  std::istringstream mtl(TextOf(files, obj.mtllib));
  std::string newmtl;
  while (std::getline(mtl, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    V kd{};
    if (kind == "newmtl") words >> newmtl;
    else if (kind == "Kd" && words >> kd.x >> kd.y >> kd.z) obj.materials[newmtl] = kd;
  }
  return obj;
}

// The viewer's frame is the stored one turned, not mirrored: Y up is the stored z.
V Turned(V stored) { return {-stored.x, stored.z, stored.y}; }

TEST(Models, ObjExportIsYUpRightHandedWithFrontsAndColours) {
  ModelColours colours;  // a distinct colour for every entry of every model
  int model = 0;
  for (auto* rgb : {colours.stones, colours.letters, colours.bowl, colours.figure}) {
    // The low and high six bits of e go into red and green, so the pair identifies the entry, and
    // blue identifies the model. Entry 200 becomes 8 and 50. No component exceeds 63.
    for (int e = 0; e < 256; ++e)
      rgb[e][0] = static_cast<uint8_t>(e & 63), rgb[e][1] = static_cast<uint8_t>(e >> 2), rgb[e][2] = static_cast<uint8_t>(16 * model);
    ++model;
  }
  const std::vector<ModelFile> files = ModelObjFiles(colours);
  ASSERT_EQ(files.size(), 8u);
  for (const ModelCase& c : models) {
    const ModelData& m = *c.model;
    const ObjFile obj = ReadObj(files, c.name);
    EXPECT_EQ(obj.header.rfind("# ", 0), 0u) << c.name;
    EXPECT_NE(obj.header.find("Y up"), std::string::npos) << c.name;
    EXPECT_EQ(obj.object, c.name);
    EXPECT_EQ(obj.mtllib, std::string(c.name) + ".mtl");
    ASSERT_EQ(obj.vertices.size(), size_t{m.vertexCount}) << c.name;
    ASSERT_EQ(obj.faces.size(), size_t{m.faceCount}) << c.name;
    for (int v = 0; v < m.vertexCount; ++v) {
      const V want = Turned({double(m.vertices[v][0]), double(m.vertices[v][1]), double(m.vertices[v][2])});
      // The coordinates are whole numbers and must survive the text exactly, so no tolerance is
      // given.
      ASSERT_EQ(Dot(Sub(obj.vertices[v], want), Sub(obj.vertices[v], want)), 0) << c.name << " vertex " << v;
    }
    int wrongFaces = 0, unknownMaterials = 0;
    std::set<std::string> used;
    for (int f = 0; f < m.faceCount; ++f) {
      const auto& k = obj.faces[f];
      EXPECT_TRUE(k[0] == m.faces[f][0] && k[1] == m.faces[f][1] && k[2] == m.faces[f][2]) << c.name << " face " << f;
      // Counter-clockwise seen from outside: the winding's normal is the stored outward one, turned.
      const V n = Cross(Sub(obj.vertices[k[1]], obj.vertices[k[0]]), Sub(obj.vertices[k[2]], obj.vertices[k[0]]));
      // Turning the stored normal is valid because the turn is a rotation with determinant +1; a
      // mirrored export would reverse the winding's normal against it.
      const V outward = Turned(Cross(Sub(Corner(m, f, 1), Corner(m, f, 0)), Sub(Corner(m, f, 2), Corner(m, f, 0))));
      const V& vn = obj.normals.at(static_cast<size_t>(obj.faceNormals[f]));
      // The winding must face the outward side, and a unit vn must lie within about 2.6 degrees of
      // it, the angle whose cosine is 0.999.
      wrongFaces += Dot(n, outward) <= 0 || Dot(vn, outward) <= 0.999 * std::sqrt(Dot(outward, outward));
      unknownMaterials += obj.materials.count(obj.faceMaterials[f]) == 0;
      used.insert(obj.faceMaterials[f]);
    }
    EXPECT_EQ(wrongFaces, 0) << c.name;
    EXPECT_EQ(unknownMaterials, 0) << c.name;
    EXPECT_GT(used.size(), 3u) << c.name << ": faces coloured by their shading";
    for (const auto& [name, kd] : obj.materials)
      for (double k : {kd.x, kd.y, kd.z}) EXPECT_TRUE(k >= 0 && k <= 1) << c.name << " " << name;
  }
  // Each material is named for the entry the renderer stores, coloured as that model's entry shows
  // (to the file's four decimals):
  // lit once to 16 + round(150 shade), the figure relit to 128 + round(150 shade) + 36, 191 at most.
  model = 0;
  for (const char* name : {"stones", "letters", "bowl", "figure"}) {
    for (const auto& [material, kd] : ReadObj(files, name).materials) {
      // Drops the one-character prefix; the rest of the name is the colour entry.
      const int e = std::stoi(material.substr(1));
      EXPECT_TRUE(model == 3 ? e >= 128 && e <= 191 : e <= 166) << name << " " << material;
      // Four decimals leave an error of up to 0.00005, which times 63 is 0.00315, just inside the
      // tolerance.
      EXPECT_NEAR(kd.x * 63, e & 63, 0.004) << name << " " << material;
      EXPECT_NEAR(kd.y * 63, e >> 2, 0.004) << name << " " << material;
      EXPECT_NEAR(kd.z * 63, 16 * model, 0.004) << name << " " << material;
    }
    ++model;
  }
}

TEST(Models, FacesSeenFromOutsideSurviveTheBackFaceTest) {
  // One stone block after loading, seen from outside: exactly the faces turned toward the
  // eye reach the depth list.
  for (int i = 0; i < meshSlots; ++i) {
    meshObjects[i].vertexCount = meshObjects[i].faceCount = 0;
    SetIdentity(meshObjects[i].matrix);
  }
  LoadModel(1, modelStones);
  objectCount = 2;
  // Both points are in loaded coordinates, where block 0 spans x -50..50, y 925..985 and z 0..300.
  // The target is its centre, and the eye lies beyond it on +x, +y and -z, so three sides are
  // visible.
  const V eye = {310, 2100, -230}, target = {0, 955, 150};
  V f = Sub(target, eye);
  const double fl = std::sqrt(Dot(f, f));
  f = {f.x / fl, f.y / fl, f.z / fl};
  // This product vanishes for a view straight up or down, so the eye must stay off the target's
  // vertical.
  V right = Cross({0, 0, -1}, f);  // the world's up is -z
  const double rl = std::sqrt(Dot(right, right));
  right = {right.x / rl, right.y / rl, right.z / rl};
  const V up = Cross(f, right);
  // The rows are the camera's right, up and forward axes in world coordinates, then its position:
  // the camera's pose, not the inverse transform.
  const Matrix4 view = {{{right.x, right.y, right.z, 0}, {up.x, up.y, up.z, 0}, {f.x, f.y, f.z, 0},
                         {eye.x, eye.y, eye.z, 1}}};
  RenderScene3(view);
  const MeshObject& stones = meshObjects[1];
  V centre = {0, 0, 0};
  for (int v = 0; v < 8; ++v)
    centre = {centre.x + stones.vertices[v].x / 8, centre.y + stones.vertices[v].y / 8,
              centre.z + stones.vertices[v].z / 8};
  int facing = 0;
  for (int face = 0; face < 12; ++face) {
    V p[3];
    for (int k = 0; k < 3; ++k) {
      const Vec3& q = stones.vertices[stones.faces[face][k]];
      p[k] = {q.x, q.y, q.z};
    }
    const V mid = {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3, (p[0].z + p[1].z + p[2].z) / 3};
    V out = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));  // the plane; turned away from the centre
    // Negating all three coordinates leaves the cross product unchanged but reverses which way is
    // outward, so the loaded winding cannot be used directly. The box is convex, so pointing away
    // from its centre settles the direction.
    if (Dot(out, Sub(mid, centre)) < 0) out = {-out.x, -out.y, -out.z};
    const bool towardEye = Dot(out, Sub(eye, mid)) > 0;
    bool listed = false;
    // Slot 1 is the only one with faces, so an entry of kind 1 with this index can only be this
    // face.
    for (int e = 0; e < depthCount; ++e) listed |= depthList[e].kind == 1 && depthList[e].index == face;
    EXPECT_EQ(listed, towardEye) << "face " << face;
    facing += towardEye;
  }
  EXPECT_EQ(facing, 6);  // three sides of the box, two triangles each
}
