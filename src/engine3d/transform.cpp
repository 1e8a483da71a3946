// Matrix operations, point transform and the perspective projection. Intermediate sums are
// kept in extended precision and stored as doubles, as the FPU did.
#include "engine3d/engine3d.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/runtime.h"

ViewState viewState;

void ResetViewState() { std::memset(&viewState, 0, sizeof viewState); }

void SetIdentity(Matrix4& M) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) M.m[r][c] = r == c ? 1.0 : 0.0;
}

void MatMul(const Matrix4& A, const Matrix4& B, Matrix4& R) {
  const Matrix4 a = A;  // copies first: R may be A or B
  const Matrix4 b = B;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      Real sum = static_cast<Real>(b.m[i][0]) * a.m[0][j];
      sum += static_cast<Real>(b.m[i][1]) * a.m[1][j];
      sum += static_cast<Real>(b.m[i][2]) * a.m[2][j];
      sum += static_cast<Real>(b.m[i][3]) * a.m[3][j];
      R.m[i][j] = static_cast<double>(sum);
    }
  }
}

void RotateZ(Matrix4& M, double angle) {
  Matrix4 rz;
  SetIdentity(rz);
  const double c = static_cast<double>(Cosine(angle));
  const double s = static_cast<double>(Sine(angle));
  rz.m[0][0] = c;
  rz.m[0][1] = s;
  rz.m[1][0] = -s;
  rz.m[1][1] = c;
  MatMul(M, rz, M);
}

bool InvertAffine(const Matrix4& M, Matrix4& R) {
  const auto& m = M.m;
  auto cof = [](double a, double b, double c, double d) {
    return static_cast<double>(static_cast<Real>(a) * b - static_cast<Real>(c) * d);
  };
  double r[3][3];
  r[0][0] = cof(m[1][1], m[2][2], m[1][2], m[2][1]);
  r[0][1] = cof(m[0][2], m[2][1], m[0][1], m[2][2]);
  r[0][2] = cof(m[0][1], m[1][2], m[0][2], m[1][1]);
  r[1][0] = cof(m[1][2], m[2][0], m[1][0], m[2][2]);
  r[1][1] = cof(m[0][0], m[2][2], m[0][2], m[2][0]);
  r[1][2] = cof(m[0][2], m[1][0], m[0][0], m[1][2]);
  r[2][0] = cof(m[1][0], m[2][1], m[1][1], m[2][0]);
  r[2][1] = cof(m[0][1], m[2][0], m[0][0], m[2][1]);
  r[2][2] = cof(m[0][0], m[1][1], m[0][1], m[1][0]);
  const Real det = static_cast<Real>(r[0][0]) * m[0][0] + static_cast<Real>(r[0][1]) * m[1][0] +
                   static_cast<Real>(r[0][2]) * m[2][0];
  if (det == 0) return false;  // exact test: nearly singular matrices are inverted anyway
  Matrix4 out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[i][j] = static_cast<double>(r[i][j] / det);
  for (int j = 0; j < 3; ++j) {
    const Real t = static_cast<Real>(m[3][0]) * out.m[0][j] +
                   static_cast<Real>(m[3][1]) * out.m[1][j] +
                   static_cast<Real>(m[3][2]) * out.m[2][j];
    out.m[3][j] = static_cast<double>(-t);
  }
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0;
  out.m[3][3] = 1.0;
  R = out;
  return true;
}

namespace {
// The matrix's twelve used entries as Real, converted once per matrix rather than per point
// (the conversion is exact, so the sums are the same).
struct RealMatrix {
  Real m[4][3];  // m[row][column] of the affine matrix
};

inline RealMatrix ToReal(const Matrix4& M) {
  RealMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = M.m[i][j];
  return r;
}

// Flattened, every operation inline: points are most of a 3D frame's arithmetic.
[[gnu::flatten, maybe_unused]] inline Vec3 TransformExtended(const Vec3& p, const RealMatrix& M) {
  const auto& m = M.m;
  const Real x = p.x, y = p.y, z = p.z;
  return {static_cast<double>(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]),
          static_cast<double>(x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]),
          static_cast<double>(x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2])};
}

// One column of the same sums, for the double path's close calls: flattened but kept once.
[[gnu::flatten, gnu::noinline]] double RowExtended(const Vec3& p, const RealMatrix& M, int j) {
  const auto& m = M.m;
  return static_cast<double>(static_cast<Real>(p.x) * m[0][j] + static_cast<Real>(p.y) * m[1][j] +
                             static_cast<Real>(p.z) * m[2][j] + m[3][j]);
}

// The same doubles from double arithmetic, where extended arithmetic is in software: each
// product and sum exactly as a pair of doubles, then the one double nearest; the extended
// roundings move the sum by at most 2^-62 of the terms' magnitude, so unless that could carry
// it past a rounding boundary of the result, both give that double. Needs doubles rounded
// once, to nearest, and products not fused (as the build asks).
#if !TAVO_NATIVE_REAL && !TAVO_CHECKED_REAL && FLT_EVAL_METHOD == 0
constexpr bool rowsInDoubles = true;
#else
constexpr bool rowsInDoubles = false;
#endif

struct DoubleParts {
  double high, low;  // high + low is the value, each of 26 significant bits at most
};

inline DoubleParts Split(double v) {  // Veltkamp's split; |v| <= 2^200
  const double c = 134217729.0 * v;   // 2^27 + 1
  const double high = c - (c - v);
  return {high, v - high};
}

// 0 or 2^-200 .. 2^200 in magnitude: products and sums neither overflow nor lose bits below
// the denormals. NaN is outside.
inline bool InDoubleRange(double v) {
  const double a = std::fabs(v);
  return a == 0 || (a >= 0x1p-200 && a <= 0x1p200);
}

struct PreparedMatrix {
  RealMatrix real;
  double m[4][3];            // the same entries as doubles
  DoubleParts parts[3][3];   // m[0..2][*] split for the double path, else zero
  bool inRange;              // every entry InDoubleRange
};

PreparedMatrix Prepare(const Matrix4& M, bool withParts = rowsInDoubles) {
  PreparedMatrix r;
  r.real = ToReal(M);
  r.inRange = true;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      r.m[i][j] = M.m[i][j];
      r.inRange = r.inRange && InDoubleRange(M.m[i][j]);
      if (i < 3) r.parts[i][j] = withParts ? Split(M.m[i][j]) : DoubleParts{};
    }
  return r;
}

inline void TwoSum(double a, double b, double& sum, double& error) {  // sum + error = a + b
  sum = a + b;
  const double z = sum - a;
  error = (a - (sum - z)) + (b - z);
}

inline double ProductError(double product, DoubleParts a, DoubleParts b) {  // a * b - product
  return a.low * b.low - (((product - a.high * b.high) - a.low * b.high) - a.high * b.low);
}

// Column j of v times the matrix; false where the double could differ from the extended one.
bool RowInDoubles(const double v[3], const DoubleParts parts[3], const PreparedMatrix& M, int j, double& out) {
  const double p0 = v[0] * M.m[0][j], p1 = v[1] * M.m[1][j], p2 = v[2] * M.m[2][j], d = M.m[3][j];
  double s1, t1, s2, t2, s3, t3;
  TwoSum(p0, p1, s1, t1);
  TwoSum(s1, p2, s2, t2);
  TwoSum(s2, d, s3, t3);
  const double errors = (ProductError(p0, parts[0], M.parts[0][j]) + ProductError(p1, parts[1], M.parts[1][j])) +
                        ProductError(p2, parts[2], M.parts[2][j]);
  double nearest, rest;  // the exact sum is nearest + rest, to 2^-100 of the terms
  TwoSum(s3, ((t1 + t2) + t3) + errors, nearest, rest);
  const double size = ((std::fabs(p0) + std::fabs(p1)) + std::fabs(p2)) + std::fabs(d);
  uint64_t bits;
  std::memcpy(&bits, &nearest, sizeof bits);
  const uint64_t field = bits & 0x7FF0000000000000ull;
  // Tiny or zero (signs of zero), or a power of two (a narrower gap below): the exact way.
  if (field < (123ull << 52) || (bits & 0xFFFFFFFFFFFFFull) == 0) return false;
  const uint64_t halfUlpBits = field - (53ull << 52);
  double halfUlp;
  std::memcpy(&halfUlp, &halfUlpBits, sizeof halfUlp);
  if (!(std::fabs(rest) + size * 0x1p-61 < halfUlp)) return false;  // twice the bound
  out = nearest;
  return true;
}

inline bool TransformInDoubles(const Vec3& p, const PreparedMatrix& M, Vec3& out) {
  if (!M.inRange || !InDoubleRange(p.x) || !InDoubleRange(p.y) || !InDoubleRange(p.z)) return false;
  const double v[3] = {p.x, p.y, p.z};
  const DoubleParts parts[3] = {Split(p.x), Split(p.y), Split(p.z)};
  return RowInDoubles(v, parts, M, 0, out.x) && RowInDoubles(v, parts, M, 1, out.y) &&
         RowInDoubles(v, parts, M, 2, out.z);
}

// Each column the double way where it decides, else the extended way.
inline Vec3 Transform(const Vec3& p, const PreparedMatrix& M) {
  if constexpr (!rowsInDoubles) return TransformExtended(p, M.real);
  if (M.inRange && InDoubleRange(p.x) && InDoubleRange(p.y) && InDoubleRange(p.z)) [[likely]] {
    const double v[3] = {p.x, p.y, p.z};
    const DoubleParts parts[3] = {Split(p.x), Split(p.y), Split(p.z)};
    Vec3 out;
    if (!RowInDoubles(v, parts, M, 0, out.x)) out.x = RowExtended(p, M.real, 0);
    if (!RowInDoubles(v, parts, M, 1, out.y)) out.y = RowExtended(p, M.real, 1);
    if (!RowInDoubles(v, parts, M, 2, out.z)) out.z = RowExtended(p, M.real, 2);
    return out;
  }
  return {RowExtended(p, M.real, 0), RowExtended(p, M.real, 1), RowExtended(p, M.real, 2)};
}
}  // namespace

bool TransformPointInDoubles(const Vec3& p, const Matrix4& M, Vec3& out) {
  return TransformInDoubles(p, Prepare(M, true), out);
}

Vec3 TransformPoint(const Vec3& p, const Matrix4& M) { return Transform(p, Prepare(M)); }

namespace {

// The exact rule: the product with the focal length is formed before the division.
[[gnu::noinline]] int32_t ProjectExtended(double v, double z) {
  return RoundNearest(static_cast<Real>(focalLength) * v / z);
}

}  // namespace

// The same integer as ProjectExtended, mostly in double: 512 * v is exact, so 512 * v times
// the double reciprocal of z is within 2^-22 of the true quotient below 2^30 (two roundings),
// and the extended one within 2^-35. Both round alike unless the quotient lies within 2^-20
// of a half: those go the exact way. reciprocal = 1 / z, z > 0.
inline int32_t ProjectScaled(double v, double z, double reciprocal) {
  const double q = static_cast<double>(focalLength) * v * reciprocal;
  const double a = std::fabs(q);
  if (!(a < 1073741824.0)) [[unlikely]] return ProjectExtended(v, z);  // large, infinite, NaN
  const auto whole = static_cast<int32_t>(a);  // toward zero, whatever the mode
  // Both steps exact; the test is one compare, the rounding below has no branch either.
  if (std::fabs((a - whole) - 0.5) < 0x1p-20) [[unlikely]] return ProjectExtended(v, z);
  const auto n = static_cast<int32_t>(a + 0.5);  // a is 2^-20 off a half: no integer crossed
  const int32_t negative = -static_cast<int32_t>(q < 0);
  return (n ^ negative) - negative;
}

int32_t ProjectCoordinate(double v, double z) { return ProjectScaled(v, z, 1.0 / z); }

void ProjectVertex(const Vec3& view, ProjectedVertex& out) {
  if (view.z <= nearDistance) {
    out.behind = 1;  // sx, sy keep the previous frame's values
    return;
  }
  out.behind = 0;
  const double reciprocal = 1.0 / view.z;
  out.sx = ProjectScaled(view.x, view.z, reciprocal) + screenCentreX;
  out.sy = screenCentreY - ProjectScaled(view.y, view.z, reciprocal);
}

void ProjectVertices(const Vec3* points, int count, const Matrix4& M, Vec3* views,
                     ProjectedVertex* out) {
  const PreparedMatrix prepared = Prepare(M);
  for (int v = 0; v < count; ++v) {
    const Vec3 view = Transform(points[v], prepared);
    if (views) views[v] = view;
    ProjectVertex(view, out[v]);
  }
}
