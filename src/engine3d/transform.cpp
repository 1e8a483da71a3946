// Matrix operations, point transform and the perspective projection. Intermediate sums are
// kept in extended precision and stored as doubles, as the FPU did.
#include "engine3d/engine3d.h"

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

// Flattened, every extended operation in it inline: points are most of a 3D frame's arithmetic.
[[gnu::flatten]] inline Vec3 Transform(const Vec3& p, const RealMatrix& M) {
  const auto& m = M.m;
  const Real x = p.x, y = p.y, z = p.z;
  return {static_cast<double>(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]),
          static_cast<double>(x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]),
          static_cast<double>(x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2])};
}
}  // namespace

Vec3 TransformPoint(const Vec3& p, const Matrix4& M) { return Transform(p, ToReal(M)); }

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
  const RealMatrix real = ToReal(M);
  for (int v = 0; v < count; ++v) {
    const Vec3 view = Transform(points[v], real);
    if (views) views[v] = view;
    ProjectVertex(view, out[v]);
  }
}
