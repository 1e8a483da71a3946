// Matrices, projection and face lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine3d/engine3d.h"
#include "platform/runtime.h"

namespace {

Matrix4 Sample(double seed) {
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = std::sin(seed * (1 + r) + c * c) * 3;
  return m;
}

Matrix4 Translation(double x, double y, double z) {
  Matrix4 m;
  SetIdentity(m);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

void ExpectSameMatrix(const Matrix4& a, const Matrix4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], b.m[r][c]) << r << "," << c;
}

}  // namespace

TEST(Transform, MatMulAppliesBThenAAndMayWriteIntoEitherInput) {
  const Matrix4 a = Sample(1), b = Sample(2);
  Matrix4 r;
  MatMul(a, b, r);
  double expected = 0;
  for (int k = 0; k < 4; ++k) expected += b.m[1][k] * a.m[k][2];
  EXPECT_NEAR(r.m[1][2], expected, 1e-12);
  Matrix4 intoA = a, intoB = b;
  MatMul(intoA, b, intoA);
  MatMul(a, intoB, intoB);
  ExpectSameMatrix(intoA, r);
  ExpectSameMatrix(intoB, r);
  // B first, then A: a translation B followed by a scale A scales the translated point.
  Matrix4 scale;
  SetIdentity(scale);
  scale.m[0][0] = 2;
  MatMul(scale, Translation(1, 0, 0), r);
  EXPECT_DOUBLE_EQ(TransformPoint({1, 0, 0}, r).x, 4);
}

TEST(Transform, RotateZTurnsXTowardYInObjectSpace) {
  Matrix4 m;
  SetIdentity(m);
  RotateZ(m, M_PI / 2);
  const Vec3 p = TransformPoint({1, 0, 0}, m);
  EXPECT_NEAR(p.x, 0, 1e-15);
  EXPECT_NEAR(p.y, 1, 1e-15);
  // Object space first: a translated object spins about its own axis.
  Matrix4 t = Translation(10, 0, 0);
  RotateZ(t, M_PI / 2);
  const Vec3 q = TransformPoint({1, 0, 0}, t);
  EXPECT_NEAR(q.x, 10, 1e-14);
  EXPECT_NEAR(q.y, 1, 1e-14);
}

TEST(Transform, InvertAffine) {
  Matrix4 r;
  ASSERT_TRUE(InvertAffine(Translation(3, -4, 5), r));
  ExpectSameMatrix(r, Translation(-3, 4, -5));

  Matrix4 m = {{{0.9, 0.2, -0.3, 0}, {-0.1, 0.8, 0.5, 0}, {0.4, -0.6, 1.1, 0}, {120, -45, 7, 1}}};
  ASSERT_TRUE(InvertAffine(m, r));
  Matrix4 product;
  MatMul(r, m, product);
  Matrix4 identity;
  SetIdentity(identity);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], identity.m[i][j], 1e-12);

  for (int c = 0; c < 3; ++c) m.m[2][c] = m.m[0][c];  // two equal rows
  EXPECT_FALSE(InvertAffine(m, r));
  Matrix4 nearly = Translation(0, 0, 0);
  nearly.m[0][0] = 1e-300;  // no tolerance
  EXPECT_TRUE(InvertAffine(nearly, r));
}

TEST(Transform, ProjectionRoundsAfterTheProductAndTreatsNearAsBehind) {
  struct Case {
    Vec3 view;
    uint8_t behind;
    int32_t sx, sy;
  };
  const Case cases[] = {
      {{0, 0, 5}, 0, 320, 200},
      {{1, 0, 1}, 0, 832, 200},            // outside the frame, still projected
      {{0.5, 0.5, 512}, 0, 320, 200},      // 0.5 and -0.5 round to even
      {{1.5, -2.5, 512}, 0, 322, 202},     // 1.5 -> 2, -2.5 -> -2
      {{3, 2, 0.1000001}, 0, 15680, -10040},
      {{3, 2, 0.1}, 1, -7, -7},            // behind: old position kept
      {{3, 2, -50}, 1, -7, -7},
  };
  for (const Case& c : cases) {
    ProjectedVertex p = {-7, -7, 9};
    ProjectVertex(c.view, p);
    EXPECT_EQ(p.behind, c.behind) << c.view.z;
    EXPECT_EQ(p.sx, c.sx) << c.view.x << " " << c.view.z;
    EXPECT_EQ(p.sy, c.sy) << c.view.y << " " << c.view.z;
  }
}

// The double path must give the extended rule's integer; its risk is quotients next to a
// half, where one rounding of either kind could cross it.
TEST(Transform, ProjectedCoordinateMatchesTheExtendedRuleNearHalvesAndAtTheLimits) {
  auto exact = [](double v, double z) {
    return RoundNearest(static_cast<Real>(focalLength) * v / z);
  };
  const double inf = INFINITY;
  const double edges[][2] = {
      {0.5 / 512, 1},        {-0.5 / 512, 1},      {1.5 / 512, 1},       {-2.5 / 512, 1},
      {0x1p30 / 512, 1},     {-0x1p30 / 512, 1},   {0x1p31 / 512, 1},    {-0x1p31 / 512, 1},
      {(0x1p31 - 1) / 512, 1}, {1e300, 0.2},       {-1e300, 0.2},        {inf, 1},
      {-inf, 1},             {NAN, 1},             {0.0, 0.1000001},     {-0.0, 3},
      {5e-324, 0.2},         {-3.0, 1e300},        {1, 3},               {2, 3},
  };
  for (const auto& e : edges) EXPECT_EQ(ProjectCoordinate(e[0], e[1]), exact(e[0], e[1])) << e[0] << " / " << e[1];
  // Quotients a few units in the last place from n + 1/2, over the whole range of sizes.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    const double half = std::ldexp(static_cast<double>(next() % 4096) + 0.5, static_cast<int>(next() % 19));
    const double z = 0.1 + (next() % 100000) / 997.0;
    double v = (i & 1 ? -half : half) * z / focalLength;
    for (int step = next() % 8; step > 0; --step) v = std::nextafter(v, (next() & 1) ? inf : -inf);
    ASSERT_EQ(ProjectCoordinate(v, z), exact(v, z)) << v << " / " << z;
  }
}

// The double path must give the extended sums' doubles wherever it answers: points and
// matrices of the show's sizes, heavy cancellation, and sums steered to within a few extended
// units of a double's rounding boundary, where the extended roundings decide.
TEST(Transform, DoublePathGivesTheExtendedSumsOrDeclines) {
  std::mt19937_64 random(11);
  auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto same = [](const Matrix4& m, const Vec3& p, bool& answered) {
    Vec3 fast;
    answered = TransformPointInDoubles(p, m, fast);
    auto chain = [&](int c) {  // the extended sums themselves, as the x87 computes them
      return static_cast<double>(static_cast<Real>(p.x) * m.m[0][c] + static_cast<Real>(p.y) * m.m[1][c] +
                                 static_cast<Real>(p.z) * m.m[2][c] + m.m[3][c]);
    };
    const Vec3 want = {chain(0), chain(1), chain(2)};
    return !answered || (fast.x == want.x && fast.y == want.y && fast.z == want.z &&
                         std::signbit(fast.x) == std::signbit(want.x));
  };
  int answered = 0;
  bool taken;
  for (int i = 0; i < 200000; ++i) {  // the show's sizes: turns, translations, grid points
    Matrix4 m = Sample(uniform(-50, 50));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m.m[r][c] /= 3;
    for (int c = 0; c < 3; ++c) m.m[3][c] = uniform(-1e6, 1e6);
    const Vec3 p = {uniform(-1e5, 1e5), std::round(uniform(-1e5, 1e5)), i % 7 == 0 ? 0.0 : uniform(-2e4, 2e4)};
    ASSERT_TRUE(same(m, p, taken)) << i;
    answered += taken;
  }
  EXPECT_GT(answered, 190000);  // declining is for the rare close calls
  for (int i = 0; i < 200000; ++i) {
    Matrix4 m;
    SetIdentity(m);
    // x * a exact, y * b half a double unit of it off by a few extended units, z * c and d smaller.
    const double x = std::round(uniform(1, 0x1p26)), a = std::round(uniform(-0x1p26, 0x1p26)) * 0x1p-26;
    const double r = x * a;
    const double unit = std::nextafter(std::fabs(r), INFINITY) - std::fabs(r);
    const double y = unit / 2 * (1 + static_cast<int>(random() % 17 - 8) * 0x1p-12) * (r < 0 ? -1 : 1);
    const double b = 1 + static_cast<int>(random() % 9 - 4) * 0x1p-52;
    const double z = unit * 0x1p-13 * uniform(-1, 1), c = uniform(-1, 1), d = (i & 1) ? unit * 0x1p-12 * uniform(-1, 1) : 0;
    m.m[0][0] = a, m.m[1][0] = b, m.m[2][0] = c, m.m[3][0] = d;
    m.m[0][1] = a, m.m[1][1] = -a * (1 + 0x1p-30), m.m[2][1] = c, m.m[3][1] = -d;  // cancellation
    ASSERT_TRUE(same(m, {x, y, z}, taken)) << i;
  }
  // Outside the range or at zero the extended sums decide.
  Matrix4 m = Sample(1);
  Vec3 out;
  EXPECT_FALSE(TransformPointInDoubles({1e300, 1, 1}, m, out));
  EXPECT_FALSE(TransformPointInDoubles({NAN, 1, 1}, m, out));
  EXPECT_FALSE(TransformPointInDoubles({0, 0, 0}, Translation(0, 0, 0), out));  // zero: which sign
}

TEST(Lighting, ShadeFollowsTheWindingAndGivesColours1To31) {
  lightLength = 1.593737745050923;
  MeshObject& object = meshObjects[0];
  // Face 0's normal is along the light; face 1 is face 0 reversed; face 2 is at right
  // angles to it (its normal (0.5, -0.2, 0) is perpendicular to (0.2, 0.5, 1.5)).
  object.vertexCount = 6;
  object.faceCount = 3;
  const Vec3 u = {0.5, -0.2, 0}, w = {-0.75, -0.3, 0.2};  // both at right angles to the light
  object.vertices[0] = {0, 0, 0};
  object.vertices[1] = u;
  object.vertices[2] = w;
  object.vertices[3] = {0, 0, 0};
  object.vertices[4] = {0, 0, 1.5};
  object.vertices[5] = {0.2, 0.5, 1.5};
  const uint16_t faces[3][3] = {{0, 2, 1}, {0, 1, 2}, {3, 4, 5}};
  for (int f = 0; f < 3; ++f)
    for (int k = 0; k < 3; ++k) object.faces[f][k] = faces[f][k];
  LightFaces(object);
  ColourFromShade(object);
  EXPECT_NEAR(object.shade[0], 0.1, 1e-15);
  EXPECT_NEAR(object.shade[1], -0.1, 1e-15);
  EXPECT_NEAR(object.shade[2], 0, 1e-15);
  EXPECT_EQ(object.colour[0], 31);
  EXPECT_EQ(object.colour[1], 1);
  EXPECT_EQ(object.colour[2], 16);
  // The view variant reads viewVertices only.
  for (int v = 0; v < 6; ++v) object.viewVertices[v] = object.vertices[v];
  object.vertices[1] = {9, 9, 9};
  LightFacesView(object);
  EXPECT_NEAR(object.shade[0], 0.1, 1e-15);
}
