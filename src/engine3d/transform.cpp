// Matrix operations, point transform and the perspective projection. Intermediate sums are
// kept in extended precision and stored as doubles, as the FPU did.
#include "engine3d/engine3d.h"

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
  if (det == 0.0L) return false;  // exact test: nearly singular matrices are inverted anyway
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

Vec3 TransformPoint(const Vec3& p, const Matrix4& M) {
  const auto& m = M.m;
  const Real x = p.x, y = p.y, z = p.z;
  return {static_cast<double>(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]),
          static_cast<double>(x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]),
          static_cast<double>(x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2])};
}

void ProjectVertex(const Vec3& view, ProjectedVertex& out) {
  if (view.z <= nearDistance) {
    out.behind = 1;  // sx, sy keep the previous frame's values
    return;
  }
  out.behind = 0;
  // The product with the focal length is formed before the division.
  out.sx = RoundNearest(static_cast<Real>(focalLength) * view.x / view.z) + screenCentreX;
  out.sy = screenCentreY - RoundNearest(static_cast<Real>(focalLength) * view.y / view.z);
}
