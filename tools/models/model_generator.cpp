// Build-time generator of the four built-in models. Reads the readable descriptions in
// data/models/*.txt, builds each mesh in stored coordinates (z up, faces wound so that the
// normal (b - a) x (c - a) points out of the solid), rounds the corners to integers, checks
// counts, index ranges, areas and windings, and writes the constant tables as C++.
//
// usage: model_generator DATA_DIR OUTPUT.cpp
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "packing/pack_table.h"

namespace {

struct P3 {
  double x, y, z;
};
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator*(double s, P3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct P2 {
  double x, z;  // a point of a profile or outline plane
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "model_generator: %s\n", message.c_str());
  std::exit(1);
}

// A mesh under construction. Every face carries the direction it must face; faces are
// wound to match unless their order is fixed, in which case a mismatch is an error.
struct Mesh {
  std::string name;
  int wantVertices = 0, wantFaces = 0;
  std::vector<P3> vertices;
  std::vector<std::array<int, 3>> faces;
  std::vector<P3> outward;

  int Add(P3 p) {
    vertices.push_back(p);
    return static_cast<int>(vertices.size()) - 1;
  }
  void Face(int a, int b, int c, P3 out, bool fixedOrder = false) {
    const P3 n = Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    if (Dot(n, out) < 0) {
      if (fixedOrder) Fail(name + ": a face of fixed order faces inward");
      std::swap(b, c);
    }
    faces.push_back({a, b, c});
    outward.push_back(out);
  }
};

// ---------------------------------------------------------------------------------------
// Tokenised description files: '#' starts a comment.

struct Reader {
  std::vector<std::vector<std::string>> lines;
  size_t next = 0;
  explicit Reader(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
      line = line.substr(0, line.find('#'));
      std::istringstream words(line);
      std::vector<std::string> tokens;
      for (std::string w; words >> w;) tokens.push_back(w);
      if (!tokens.empty()) lines.push_back(tokens);
    }
  }
};

double Num(const std::vector<std::string>& t, size_t i) {
  if (i >= t.size()) Fail("missing number after '" + t[0] + "'");
  return std::stod(t[i]);
}

void ReadModelLine(const std::vector<std::string>& t, Mesh& mesh) {
  mesh.name = t.at(1);
  mesh.wantVertices = static_cast<int>(Num(t, 2));
  mesh.wantFaces = static_cast<int>(Num(t, 3));
}

constexpr double degree = M_PI / 180;

P3 TurnZ(P3 p, double turnDegrees) {
  const double c = std::cos(turnDegrees * degree), s = std::sin(turnDegrees * degree);
  return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

// ---------------------------------------------------------------------------------------
// Stones: boxes of 8 corners and 12 faces in a fixed order, inner side (y1) first.

constexpr int boxFaces[12][3] = {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 1}, {1, 5, 6}, {1, 6, 2},
                                 {2, 6, 7}, {2, 7, 3}, {3, 7, 4}, {3, 4, 0}, {4, 7, 6}, {4, 6, 5}};

void AddStone(Mesh& mesh, double x0, double x1, double y0, double y1, double z0, double z1,
              double turn) {
  const P3 corners[8] = {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0},
                         {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}};
  const int base = static_cast<int>(mesh.vertices.size());
  P3 centre = {0, 0, 0};
  for (const P3& c : corners) {
    const P3 turned = TurnZ(c, turn);
    const P3 rounded = {std::nearbyint(turned.x), std::nearbyint(turned.y), std::nearbyint(turned.z)};
    mesh.Add(rounded);
    centre = centre + 0.125 * rounded;
  }
  for (const auto& f : boxFaces) {
    const P3 mid = (1.0 / 3) * (mesh.vertices[base + f[0]] + mesh.vertices[base + f[1]] +
                                mesh.vertices[base + f[2]]);
    mesh.Face(base + f[0], base + f[1], base + f[2], mid - centre, true);
  }
}

Mesh BuildStones(const std::string& path) {
  Mesh mesh;
  for (const auto& t : Reader(path).lines) {
    if (t[0] == "model") {
      ReadModelLine(t, mesh);
    } else if (t[0] == "ring") {
      const int count = static_cast<int>(Num(t, 1));
      for (int k = 0; k < count; ++k)
        AddStone(mesh, Num(t, 4), Num(t, 5), Num(t, 6), Num(t, 7), Num(t, 8), Num(t, 9),
                 Num(t, 2) + k * Num(t, 3));
    } else if (t[0] == "trilithon") {
      const double turn = Num(t, 1), width = Num(t, 2), gap = Num(t, 3);
      const double y0 = Num(t, 4), y1 = Num(t, 5);
      const double half = gap / 2;
      AddStone(mesh, -half - width, -half, y0, y1, Num(t, 6), Num(t, 7), turn);
      AddStone(mesh, half, half + width, y0, y1, Num(t, 6), Num(t, 7), turn);
      AddStone(mesh, -half - width, half + width, y0, y1, Num(t, 8), Num(t, 9), turn);
    } else {
      Fail("stones: unknown line '" + t[0] + "'");
    }
  }
  return mesh;
}

// ---------------------------------------------------------------------------------------
// Planar polygons: orientation and ear-clipping triangulation (convex outlines with extra
// points on their edges, and the figure's concave outline).

double Area2(const std::vector<P2>& poly) {
  double a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const P2& p = poly[i];
    const P2& q = poly[(i + 1) % poly.size()];
    a += p.x * q.z - q.x * p.z;
  }
  return a;
}

double Turn(P2 a, P2 b, P2 c) { return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x); }

// Counter-clockwise polygon in, triangles of indices into it out; no triangle of zero area.
std::vector<std::array<int, 3>> Triangulate(const std::vector<P2>& poly) {
  std::vector<int> left(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) left[i] = static_cast<int>(i);
  std::vector<std::array<int, 3>> out;
  while (left.size() > 3) {
    bool clipped = false;
    const size_t n = left.size();
    for (size_t k = 0; k < n && !clipped; ++k) {
      const int a = left[(k + n - 1) % n], b = left[k], c = left[(k + 1) % n];
      if (Turn(poly[a], poly[b], poly[c]) <= 1e-9) continue;
      bool empty = true;
      for (int v : left) {
        if (v == a || v == b || v == c) continue;
        if (Turn(poly[a], poly[b], poly[v]) >= 0 && Turn(poly[b], poly[c], poly[v]) >= 0 &&
            Turn(poly[c], poly[a], poly[v]) >= 0) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.push_back({a, b, c});
      left.erase(left.begin() + static_cast<long>(k));
      clipped = true;
    }
    if (!clipped) Fail("outline cannot be triangulated");
  }
  if (Turn(poly[left[0]], poly[left[1]], poly[left[2]]) <= 1e-9) Fail("degenerate last triangle");
  out.push_back({left[0], left[1], left[2]});
  return out;
}

// Extrudes a counter-clockwise outline in the x-z plane from y0 to y1 (y0 is the front, seen
// from -y). The back cap is left out when it lies on another part. Side walls are built only
// for `exposed` edges, given per point as the wall to the next point.
void Extrude(Mesh& mesh, const std::vector<P2>& outline, const std::vector<bool>& exposed, double y0,
             double y1, bool backCap = true) {
  const int n = static_cast<int>(outline.size());
  std::vector<int> front(n), back(n);
  for (int i = 0; i < n; ++i) {
    front[i] = mesh.Add({outline[i].x, y0, outline[i].z});
    back[i] = mesh.Add({outline[i].x, y1, outline[i].z});
  }
  for (const auto& t : Triangulate(outline)) {
    mesh.Face(front[t[0]], front[t[1]], front[t[2]], {0, -1, 0});
    if (backCap) mesh.Face(back[t[0]], back[t[1]], back[t[2]], {0, 1, 0});
  }
  for (int i = 0; i < n; ++i) {
    if (!exposed[i]) continue;
    const int j = (i + 1) % n;
    const P3 out = {outline[j].z - outline[i].z, 0, -(outline[j].x - outline[i].x)};
    mesh.Face(front[i], back[i], back[j], out);
    mesh.Face(front[i], back[j], front[j], out);
  }
}

// ---------------------------------------------------------------------------------------
// Letters: glyphs made of convex pieces (boxes and outlines), extruded along y. A piece's
// side that touches another piece of its glyph is left out where it touches.

struct Glyph {
  double width = 0;
  std::vector<std::vector<P2>> pieces;  // counter-clockwise outlines
};

std::vector<P2> CounterClockwise(std::vector<P2> poly) {
  if (Area2(poly) < 0) std::reverse(poly.begin(), poly.end());
  return poly;
}

// Parameter intervals of edge p->q covered by opposite, collinear edges of other pieces.
std::vector<std::pair<double, double>> Covered(P2 p, P2 q, const std::vector<std::vector<P2>>& pieces,
                                               size_t self) {
  std::vector<std::pair<double, double>> covers;
  const double dx = q.x - p.x, dz = q.z - p.z, length2 = dx * dx + dz * dz;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (k == self) continue;
    const auto& other = pieces[k];
    for (size_t i = 0; i < other.size(); ++i) {
      const P2 r = other[i], s = other[(i + 1) % other.size()];
      if (std::fabs(Turn(p, q, r)) > 1e-6 || std::fabs(Turn(p, q, s)) > 1e-6) continue;
      if ((s.x - r.x) * dx + (s.z - r.z) * dz >= 0) continue;  // same direction: not touching
      double t0 = ((r.x - p.x) * dx + (r.z - p.z) * dz) / length2;
      double t1 = ((s.x - p.x) * dx + (s.z - p.z) * dz) / length2;
      if (t0 > t1) std::swap(t0, t1);
      t0 = std::max(t0, 0.0);
      t1 = std::min(t1, 1.0);
      if (t1 > t0 + 1e-9) covers.push_back({t0, t1});
    }
  }
  std::sort(covers.begin(), covers.end());
  return covers;
}

// A side is left out only when it is wholly covered; a partly covered side stays whole.
bool WhollyCovered(P2 p, P2 q, const std::vector<std::vector<P2>>& pieces, size_t self) {
  double t = 0;
  for (const auto& [c0, c1] : Covered(p, q, pieces, self)) {
    if (c0 > t + 1e-9) return false;
    t = std::max(t, c1);
  }
  return t >= 1 - 1e-9;
}

void AddGlyphPiece(Mesh& mesh, const std::vector<std::vector<P2>>& pieces, size_t self, double dx,
                   double dz, double y0, double y1) {
  const auto& poly = pieces[self];
  std::vector<P2> outline;
  std::vector<bool> exposed;
  for (size_t i = 0; i < poly.size(); ++i) {
    outline.push_back({poly[i].x + dx, poly[i].z + dz});
    exposed.push_back(!WhollyCovered(poly[i], poly[(i + 1) % poly.size()], pieces, self));
  }
  Extrude(mesh, outline, exposed, y0, y1);
}

Mesh BuildLetters(const std::string& path) {
  Mesh mesh;
  std::map<char, Glyph> glyphs;
  struct Line {
    double front;
    std::string text;
  };
  std::vector<Line> lines;
  double depth = 0, baseline = 0, gap = 0, centre = 0;
  std::vector<std::vector<std::string>> reliefs;
  Glyph* current = nullptr;
  for (const auto& t : Reader(path).lines) {
    if (t[0] == "model") ReadModelLine(t, mesh);
    else if (t[0] == "depth") depth = Num(t, 1);
    else if (t[0] == "baseline") baseline = Num(t, 1);
    else if (t[0] == "gap") gap = Num(t, 1);
    else if (t[0] == "centre") centre = Num(t, 1);
    else if (t[0] == "line") lines.push_back({Num(t, 1), t.at(2)});
    else if (t[0] == "relief") reliefs.push_back(t);
    else if (t[0] == "glyph") {
      current = &glyphs[t.at(1)[0]];
      current->width = Num(t, 2);
    } else if (t[0] == "box" && current) {
      const double x0 = Num(t, 1), x1 = Num(t, 2), z0 = Num(t, 3), z1 = Num(t, 4);
      current->pieces.push_back({{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}});
    } else if (t[0] == "outline" && current) {
      std::vector<P2> poly;
      for (size_t i = 1; i + 1 < t.size(); i += 2) poly.push_back({Num(t, i), Num(t, i + 1)});
      current->pieces.push_back(CounterClockwise(poly));
    } else {
      Fail("letters: unknown line '" + t[0] + "'");
    }
  }
  std::vector<std::vector<double>> glyphLeft(lines.size());
  for (size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    double width = -gap;
    for (char c : line.text) width += glyphs.at(c).width + gap;
    double x = centre - std::floor(width / 2);
    for (char c : line.text) {
      const Glyph& g = glyphs.at(c);
      for (size_t k = 0; k < g.pieces.size(); ++k)
        AddGlyphPiece(mesh, g.pieces, k, x, baseline, line.front, line.front + depth);
      glyphLeft[l].push_back(x);
      x += g.width + gap;
    }
  }
  // relief LINE LETTER HEIGHT x z ...: a raised plate on a letter's front, its back on it.
  for (const auto& t : reliefs) {
    const size_t l = static_cast<size_t>(Num(t, 1)), k = static_cast<size_t>(Num(t, 2));
    const double x = glyphLeft.at(l).at(k), height = Num(t, 3);
    std::vector<P2> poly;
    for (size_t i = 4; i + 1 < t.size(); i += 2) poly.push_back({Num(t, i) + x, Num(t, i + 1) + baseline});
    poly = CounterClockwise(poly);
    Extrude(mesh, poly, std::vector<bool>(poly.size(), true), lines[l].front - height, lines[l].front, false);
  }
  return mesh;
}

// ---------------------------------------------------------------------------------------
// Bowl: a shell of revolution, straight spokes, a pole and square studs.

// Revolves a profile (radius, z) about the z axis in `segments` steps. Points with radius 0
// become single apex vertices. The profile runs around the solid's cross-section with the
// material on its right; walls face to the left of the walking direction.
void Revolve(Mesh& mesh, const std::vector<P2>& profile, int segments) {
  std::vector<std::vector<int>> rings;
  for (const P2& p : profile) {
    std::vector<int> ring;
    if (p.x == 0) {
      ring.assign(segments, mesh.Add({0, 0, p.z}));
    } else {
      for (int s = 0; s < segments; ++s) {
        const double a = 2 * M_PI * s / segments;
        ring.push_back(mesh.Add({p.x * std::cos(a), p.x * std::sin(a), p.z}));
      }
    }
    rings.push_back(ring);
  }
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    const P2 p = profile[k], q = profile[k + 1];
    const P2 left = {-(q.z - p.z), q.x - p.x};  // in the (radius, z) plane
    for (int s = 0; s < segments; ++s) {
      const int t = (s + 1) % segments;
      const double a = 2 * M_PI * (s + 0.5) / segments;
      const P3 out = {left.x * std::cos(a), left.x * std::sin(a), left.z};
      const int a0 = rings[k][s], a1 = rings[k][t], b0 = rings[k + 1][s], b1 = rings[k + 1][t];
      if (a0 != a1) mesh.Face(a0, a1, b1, out);
      if (b0 != b1) mesh.Face(a0, b1, b0, out);
    }
  }
}

// A prism between two parallel copies of a convex polygon; `open` leaves out the end caps
// that are buried in other parts (0 none, 1 the first, 2 the second, 3 both).
void ConvexPrism(Mesh& mesh, const std::vector<P3>& first, P3 shift, int open) {
  const int n = static_cast<int>(first.size());
  P3 centre = {0, 0, 0};
  std::vector<int> a(n), b(n);
  for (int i = 0; i < n; ++i) {
    a[i] = mesh.Add(first[i]);
    b[i] = mesh.Add(first[i] + shift);
    centre = centre + (0.5 / n) * (first[i] + first[i] + shift);
  }
  auto face = [&](int p, int q, int r) {
    const P3 mid = (1.0 / 3) * (mesh.vertices[p] + mesh.vertices[q] + mesh.vertices[r]);
    mesh.Face(p, q, r, mid - centre);
  };
  for (int i = 1; i + 1 < n; ++i) {
    if (!(open & 1)) face(a[0], a[i], a[i + 1]);
    if (!(open & 2)) face(b[0], b[i], b[i + 1]);
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    face(a[i], a[j], b[j]);
    face(a[i], b[j], b[i]);
  }
}

void SquarePyramid(Mesh& mesh, P3 centre, double half, double height, double turn) {
  int base[4];
  const double corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (int i = 0; i < 4; ++i) base[i] = mesh.Add(centre + TurnZ({corners[i][0], corners[i][1], 0}, turn));
  const int apex = mesh.Add(centre + P3{0, 0, height});
  const P3 middle = centre + P3{0, 0, height / 4};
  auto face = [&](int p, int q, int r) {
    const P3 mid = (1.0 / 3) * (mesh.vertices[p] + mesh.vertices[q] + mesh.vertices[r]);
    mesh.Face(p, q, r, mid - middle);
  };
  face(base[0], base[1], base[2]);
  face(base[0], base[2], base[3]);
  for (int i = 0; i < 4; ++i) face(base[i], base[(i + 1) % 4], apex);
}

// A tilt of the parts built after it: turned by `degrees` about the horizontal line through
// (0, 0, pivotZ) square to the azimuth `toward`, so that the side at `toward` goes down.
struct Tilt {
  double degrees = 0, toward = 0, pivotZ = 0;
};

P3 Tilted(P3 p, const Tilt& tilt, bool direction) {
  const double a = tilt.toward * degree, t = tilt.degrees * degree;
  const P3 k = {-std::sin(a), std::cos(a), 0};  // the turning axis
  const P3 v = direction ? p : p - P3{0, 0, tilt.pivotZ};
  const P3 turned = std::cos(t) * v + std::sin(t) * Cross(k, v) + (Dot(k, v) * (1 - std::cos(t))) * k;
  return direction ? turned : turned + P3{0, 0, tilt.pivotZ};
}

void ApplyTilt(Mesh& mesh, size_t firstVertex, size_t firstFace, const Tilt& tilt) {
  if (tilt.degrees == 0) return;
  for (size_t v = firstVertex; v < mesh.vertices.size(); ++v) mesh.vertices[v] = Tilted(mesh.vertices[v], tilt, false);
  for (size_t f = firstFace; f < mesh.outward.size(); ++f) mesh.outward[f] = Tilted(mesh.outward[f], tilt, true);
}

Mesh BuildBowl(const std::string& path) {
  Mesh mesh;
  std::vector<P2> profile;
  int segments = 0;
  Tilt tilt;
  for (const auto& t : Reader(path).lines) {
    const size_t firstVertex = mesh.vertices.size(), firstFace = mesh.faces.size();
    if (t[0] == "model") {
      ReadModelLine(t, mesh);
    } else if (t[0] == "segments") {
      segments = static_cast<int>(Num(t, 1));
    } else if (t[0] == "point") {
      profile.push_back({Num(t, 1), Num(t, 2)});
    } else if (t[0] == "arc") {
      // arc RADIUS CENTRE_Z FROM TO STEPS: angles from the downward axis, start excluded.
      const double radius = Num(t, 1), cz = Num(t, 2), from = Num(t, 3), to = Num(t, 4);
      const int steps = static_cast<int>(Num(t, 5));
      for (int k = 1; k <= steps; ++k) {
        const double a = (from + (to - from) * k / steps) * degree;
        const double r = std::fabs(radius * std::sin(a)) < 1e-6 ? 0 : radius * std::sin(a);
        profile.push_back({r, cz - radius * std::cos(a)});
      }
    } else if (t[0] == "shell") {
      Revolve(mesh, profile, segments);
    } else if (t[0] == "spokes") {
      // spokes COUNT FIRST_TURN  R0 Z0  R1 Z1  WIDTH HEIGHT: triangular beams, both ends buried.
      const int count = static_cast<int>(Num(t, 1));
      const double r0 = Num(t, 3), z0 = Num(t, 4), r1 = Num(t, 5), z1 = Num(t, 6);
      const double w = Num(t, 7) / 2, h = Num(t, 8);
      for (int k = 0; k < count; ++k) {
        const double turn = Num(t, 2) + 360.0 * k / count;
        const std::vector<P3> section = {TurnZ({r0, -w, z0 - h / 3}, turn), TurnZ({r0, w, z0 - h / 3}, turn),
                                         TurnZ({r0, 0, z0 + 2 * h / 3}, turn)};
        ConvexPrism(mesh, section, TurnZ({r1 - r0, 0, z1 - z0}, turn), 3);
      }
    } else if (t[0] == "pole") {
      // pole SIDES RADIUS Z0 Z1: the bottom end is buried in the shell.
      const int sides = static_cast<int>(Num(t, 1));
      const double radius = Num(t, 2), z0 = Num(t, 3), z1 = Num(t, 4);
      std::vector<P3> section;
      for (int s = 0; s < sides; ++s) {
        const double a = 2 * M_PI * s / sides;
        section.push_back({radius * std::cos(a), radius * std::sin(a), z0});
      }
      ConvexPrism(mesh, section, {0, 0, z1 - z0}, 1);
    } else if (t[0] == "studs") {
      // studs COUNT FIRST_TURN RADIUS Z HALF_WIDTH HEIGHT
      const int count = static_cast<int>(Num(t, 1));
      for (int k = 0; k < count; ++k) {
        const double turn = Num(t, 2) + 360.0 * k / count;
        SquarePyramid(mesh, TurnZ({Num(t, 3), 0, Num(t, 4)}, turn), Num(t, 5), Num(t, 6), turn);
      }
    } else if (t[0] == "tilt") {
      // tilt DEGREES TOWARD PIVOT_Z: for the parts that follow; "tilt 0 0 0" ends it.
      tilt = {Num(t, 1), Num(t, 2), Num(t, 3)};
    } else {
      Fail("bowl: unknown line '" + t[0] + "'");
    }
    ApplyTilt(mesh, firstVertex, firstFace, tilt);
  }
  return mesh;
}

// ---------------------------------------------------------------------------------------
// Figure: one outline in the x-z plane, given for its right half and mirrored, extruded
// along y.

Mesh BuildFigure(const std::string& path) {
  Mesh mesh;
  std::vector<P2> half;
  double depth = 0;
  for (const auto& t : Reader(path).lines) {
    if (t[0] == "model") ReadModelLine(t, mesh);
    else if (t[0] == "depth") depth = Num(t, 1);
    else if (t[0] == "point") half.push_back({Num(t, 1), Num(t, 2)});
    else Fail("figure: unknown line '" + t[0] + "'");
  }
  std::vector<P2> outline = half;
  for (auto it = half.rbegin(); it != half.rend(); ++it) outline.push_back({-it->x, it->z});
  outline = CounterClockwise(outline);
  Extrude(mesh, outline, std::vector<bool>(outline.size(), true), -depth / 2, depth / 2);
  return mesh;
}

// ---------------------------------------------------------------------------------------
// Checks and output.

void Check(const Mesh& m) {
  if (static_cast<int>(m.vertices.size()) != m.wantVertices || static_cast<int>(m.faces.size()) != m.wantFaces) {
    Fail(m.name + ": built " + std::to_string(m.vertices.size()) + " vertices and " +
         std::to_string(m.faces.size()) + " faces, wanted " + std::to_string(m.wantVertices) +
         " and " + std::to_string(m.wantFaces));
  }
  for (size_t f = 0; f < m.faces.size(); ++f) {
    P3 p[3];
    for (int k = 0; k < 3; ++k) {
      const P3 v = m.vertices[m.faces[f][k]];
      p[k] = {std::nearbyint(v.x), std::nearbyint(v.y), std::nearbyint(v.z)};
    }
    const P3 n = Cross(p[1] - p[0], p[2] - p[0]);
    if (Dot(n, n) == 0) Fail(m.name + ": face " + std::to_string(f) + " has zero area once rounded");
    if (Dot(n, m.outward[f]) <= 0) Fail(m.name + ": face " + std::to_string(f) + " faces inward once rounded");
  }
  for (const P3& v : m.vertices)
    for (double c : {v.x, v.y, v.z})
      if (std::fabs(c) > 32767) Fail(m.name + ": coordinate out of 16-bit range");
}

std::string TableName(const std::string& model) {
  std::string s = model.substr(5);  // after "model"
  s[0] = static_cast<char>(std::tolower(s[0]));
  return s;
}

std::vector<uint8_t> Bytes(const std::vector<std::array<int, 3>>& triples) {  // little-endian words
  std::vector<uint8_t> b;
  for (const auto& t : triples)
    for (int c : t) b.insert(b.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF)});
  return b;
}

// Each table in byte columns as changes, the columns' width per model measured as the page's
// smallest once compressed: rows of a vertex (6 bytes), two (12) or a stone's eight corners
// (48); faces in word bytes (2) or whole faces (6, 12).
struct Packing {
  const char* model;
  size_t vertexStride, faceStride;
};
constexpr Packing packings[] = {{"modelStones", 48, 2}, {"modelLetters", 12, 2}, {"modelBowl", 6, 6}, {"modelFigure", 12, 12}};

void Write(std::ostream& out, const Mesh& m, std::vector<PackedSum>& sums) {
  const std::string t = TableName(m.name);
  const Packing* p = std::find_if(std::begin(packings), std::end(packings), [&](const Packing& k) { return m.name == k.model; });
  if (p == std::end(packings)) Fail(m.name + ": no packing chosen");
  std::vector<std::array<int, 3>> vertices;
  for (const P3& v : m.vertices)
    vertices.push_back({static_cast<int>(std::nearbyint(v.x)), static_cast<int>(std::nearbyint(v.y)),
                        static_cast<int>(std::nearbyint(v.z))});
  std::ostringstream vertexExtent, faceExtent;  // (operator+ here trips g++ 12's -Wrestrict)
  vertexExtent << '[' << m.wantVertices << "][3]";
  faceExtent << '[' << m.wantFaces << "][3]";
  sums.push_back(WritePacked(out, {"int16_t", t + "Vertices", vertexExtent.str(), "", true}, Bytes(vertices), p->vertexStride, true));
  sums.push_back(WritePacked(out, {"uint16_t", t + "Faces", faceExtent.str(), "", true}, Bytes(m.faces), p->faceStride, true));
  out << "static_assert(sizeof(" << t << "Vertices) == " << m.wantVertices << " * 6 && sizeof(" << t
      << "Faces) == " << m.wantFaces << " * 6);\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: model_generator DATA_DIR OUTPUT.cpp");
  const std::string dir = argv[1];
  const Mesh meshes[] = {BuildStones(dir + "/stones.txt"), BuildLetters(dir + "/letters.txt"),
                         BuildBowl(dir + "/bowl.txt"), BuildFigure(dir + "/figure.txt")};
  for (const Mesh& m : meshes) Check(m);
  std::ostringstream out;
  out << "// Generated by tools/models/model_generator from data/models/*.txt; do not edit. The\n"
         "// tables are stored packed (see platform/packed_table.h): as read they compress poorly.\n"
         "#include \"engine3d/engine3d.h\"\n#include \"platform/packed_table.h\"\n\n";
  std::vector<PackedSum> sums;
  for (const Mesh& m : meshes) Write(out, m, sums);
  for (const Mesh& m : meshes) {
    const std::string t = TableName(m.name);
    out << "const ModelData " << m.name << " = {" << m.wantVertices << ", " << m.wantFaces << ", " << t
        << "Vertices, " << t << "Faces};\n";
  }
  out << '\n';
  WriteSums(out, "modelPackedSums", sums);
  std::ofstream file(argv[2]);
  file << out.str();
  return file ? 0 : 1;
}
