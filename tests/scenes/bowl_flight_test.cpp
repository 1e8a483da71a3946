// The bowl against the picture flight's camera path: at every tick the renderer keeps every
// bowl face that would show on the screen (no wall so near that the near, guard or size tests
// drop it), and while keys 6 to 8 circle the figure the bowl leaves the figure in sight and
// is itself on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scenes/flight_keys.h"
#include "engine3d/engine3d.h"
#include "platform/machine.h"
#include "scenes/scenes.h"
#include "show/show.h"

namespace {

constexpr int bowlSlot = 1, figureSlot = 3;
constexpr int32_t lastTick = 2501;  // the end frame; the track holds its last key from 1975

struct P {
  double x, y, z;
};
P Sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P Cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P Of(const Vec3& v) { return {v.x, v.y, v.z}; }
P Corner(const MeshObject& m, int face, int k) { return Of(m.viewVertices[m.faces[face][k]]); }

struct Q {
  double x, y;  // screen position, rows downward
};

double Area(const std::vector<Q>& poly) {
  double a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Q p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

// One Sutherland-Hodgman step: keeps the part where inside(point) >= 0.
template <typename T, typename F>
std::vector<T> ClipBy(const std::vector<T>& poly, F inside, T (*cut)(T, T, double)) {
  std::vector<T> out;
  for (size_t i = 0; i < poly.size(); ++i) {
    const T p = poly[i], q = poly[(i + 1) % poly.size()];
    const double dp = inside(p), dq = inside(q);
    if (dp >= 0) out.push_back(p);
    if ((dp >= 0) != (dq >= 0)) out.push_back(cut(p, q, dp / (dp - dq)));
  }
  return out;
}
P CutP(P p, P q, double t) { return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)}; }
Q CutQ(Q p, Q q, double t) { return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)}; }

struct Box {
  double left, top, right, bottom;
};

// Screen rectangle a camera-space triangle would cover if it were clipped properly instead
// of dropped: cut at the near distance, projected, cut to the 640 x 400 screen.
Box ShownBox(P a, P b, P c) {
  std::vector<P> solid = ClipBy<P>({a, b, c}, [](P p) { return p.z - nearDistance; }, CutP);
  std::vector<Q> flat;
  for (const P& p : solid)
    flat.push_back({screenCentreX + focalLength * p.x / p.z, screenCentreY - focalLength * p.y / p.z});
  flat = ClipBy<Q>(flat, [](Q q) { return q.x; }, CutQ);
  flat = ClipBy<Q>(flat, [](Q q) { return screenWidth - q.x; }, CutQ);
  flat = ClipBy<Q>(flat, [](Q q) { return q.y; }, CutQ);
  flat = ClipBy<Q>(flat, [](Q q) { return screenHeight - q.y; }, CutQ);
  Box box = {screenWidth, screenHeight, 0, 0};
  if (flat.size() < 3 || Area(flat) <= 0) return box;
  for (const Q& q : flat) {
    box.left = std::min(box.left, q.x), box.top = std::min(box.top, q.y);
    box.right = std::max(box.right, q.x), box.bottom = std::max(box.bottom, q.y);
  }
  return box;
}

// The renderer's tests that drop a face turned toward the camera: a corner at the near
// distance or behind, no corner in the guard rectangle, an edge extent at the size limit.
bool NearGuardOrSizeDrops(const MeshObject& object, int face) {
  constexpr int32_t guardLeft = -120, guardTop = -120, guardRight = 860, guardBottom = 620, sizeLimit = 6000;
  const ProjectedVertex* p[3];
  for (int k = 0; k < 3; ++k) p[k] = &object.projected[object.faces[face][k]];
  bool inGuard = false;
  for (int k = 0; k < 3; ++k) {
    if (p[k]->behind) return true;
    inGuard |= guardLeft <= p[k]->sx && p[k]->sx < guardRight && guardTop <= p[k]->sy && p[k]->sy < guardBottom;
  }
  if (!inGuard) return true;
  for (int k = 0; k < 3; ++k) {
    const ProjectedVertex& a = *p[k];
    const ProjectedVertex& b = *p[(k + 1) % 3];
    if (std::abs(int64_t{a.sx} - b.sx) >= sizeLimit || std::abs(int64_t{a.sy} - b.sy) >= sizeLimit) return true;
  }
  return false;
}

// Where the ray from the camera (the view-space origin) along `dir` meets triangle abc, in
// multiples of `dir`; 0 for none.
double Hit(P dir, P a, P b, P c) {
  const P e1 = Sub(b, a), e2 = Sub(c, a), p = Cross(dir, e2);
  const double det = Dot(e1, p);
  if (std::fabs(det) < 1e-12) return 0;
  const P t = {-a.x, -a.y, -a.z};
  const double u = Dot(t, p) / det;
  if (u < 0 || u > 1) return 0;
  const P q = Cross(t, e1);
  const double v = Dot(dir, q) / det;
  if (v < 0 || u + v > 1) return 0;
  const double s = Dot(e2, q) / det;
  return s > 0 ? s : 0;
}

struct TickReport {
  int32_t tick;
  int holePixels;      // screen pixels where the bowl shows a hole
  int figureInSight;   // figure vertices on the screen with no bowl face between
  double bowlShare;    // part of the screen the renderer filled with the bowl, 0..1
  double collapse;     // determinant of the camera's axes: 1 for a true rotation
};

// The scene's own world for these two objects: identity matrices, the figure turning by
// pi/20 a frame, the track loaded, shifted and prepared as the scene set-up does.
class BowlFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < meshSlots; ++i) {
      meshObjects[i].vertexCount = meshObjects[i].faceCount = 0;
      SetIdentity(meshObjects[i].matrix);
    }
    LoadModel(bowlSlot, modelBowl);
    LoadModel(figureSlot, modelFigure);
    objectCount = 4;
    LoadTrack(scene4KeyMatrices, scene4KeyTimes, scene4KeyCount);
    ShiftTrackZ(-6000);
    PrepareTrack();
    sceneClock = 0;
  }
  void TearDown() override { sceneClock = 0; }

  static double CameraDeterminant() {
    const auto& m = camera.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }

  // Renders the tick's frame as the scene does and judges what the renderer kept.
  static TickReport Judge(int32_t tick) {
    std::memset(frameBuffer, 0, screenBytes);
    if (tick >= 1800) RenderScene4View(camera);
    else RenderScene4(camera);
    return {tick, HolePixels(), FigureInSight(), BowlShare(), CameraDeterminant()};
  }

  // Only the bowl and the figure are loaded, and the bowl is drawn in colours 64 to 127.
  static double BowlShare() {
    const auto bowlPixels = std::count_if(frameBuffer, frameBuffer + screenBytes,
                                          [](uint8_t p) { return p >= 64 && p < 128; });
    return static_cast<double>(bowlPixels) / screenBytes;
  }

  // Pixels, one ray per 2 x 2, where the nearest bowl face turned to the camera is one the
  // renderer left out by its near, guard or size test although part of it is on the screen.
  static int HolePixels() {
    const MeshObject& bowl = meshObjects[bowlSlot];
    std::vector<bool> kept(bowl.faceCount, false), front(bowl.faceCount, false), dropped(bowl.faceCount, false);
    for (int e = 0; e < depthCount; ++e)
      if (depthList[e].kind == bowlSlot) kept[depthList[e].index] = true;
    Box area = {screenWidth, screenHeight, 0, 0};
    for (int f = 0; f < bowl.faceCount; ++f) {
      const P a = Corner(bowl, f, 0), b = Corner(bowl, f, 1), c = Corner(bowl, f, 2);
      front[f] = Dot(a, Cross(b, c)) > 0;  // turned away: the renderer rightly drops it
      if (!front[f] || kept[f] || !NearGuardOrSizeDrops(bowl, f)) continue;
      const Box shown = ShownBox(a, b, c);
      if (shown.right <= shown.left || shown.bottom <= shown.top) continue;
      dropped[f] = true;
      area = {std::min(area.left, shown.left), std::min(area.top, shown.top), std::max(area.right, shown.right),
              std::max(area.bottom, shown.bottom)};
    }
    int holes = 0;
    for (int y = static_cast<int>(area.top) & ~1; y < area.bottom; y += 2)
      for (int x = static_cast<int>(area.left) & ~1; x < area.right; x += 2) {
        const P dir = {(x + 1.0 - screenCentreX) / focalLength, (screenCentreY - y - 1.0) / focalLength, 1};
        double nearest = 1e300;
        bool hole = false;
        for (int f = 0; f < bowl.faceCount; ++f) {
          if (!front[f]) continue;
          const double s = Hit(dir, Corner(bowl, f, 0), Corner(bowl, f, 1), Corner(bowl, f, 2));
          if (s > nearDistance && s < nearest) nearest = s, hole = dropped[f];
        }
        holes += hole ? 4 : 0;
      }
    return holes;
  }

  // Figure vertices on the screen with no bowl face between them and the camera.
  static int FigureInSight() {
    const MeshObject& bowl = meshObjects[bowlSlot];
    const MeshObject& figure = meshObjects[figureSlot];
    int seen = 0;
    for (int v = 0; v < figure.vertexCount; ++v) {
      const P s = Of(figure.viewVertices[v]);
      if (s.z <= nearDistance) continue;
      const double sx = screenCentreX + focalLength * s.x / s.z, sy = screenCentreY - focalLength * s.y / s.z;
      if (sx < 0 || sx >= screenWidth || sy < 0 || sy >= screenHeight) continue;
      bool blocked = false;
      for (int f = 0; f < bowl.faceCount && !blocked; ++f) {
        const double at = Hit(s, Corner(bowl, f, 0), Corner(bowl, f, 1), Corner(bowl, f, 2));
        blocked = at > 1e-6 && at < 1 - 1e-6;
      }
      seen += !blocked;
    }
    return seen;
  }

  // Every frame of the scene: the first with key 0 as stored, then one camera step a tick.
  std::vector<TickReport> Fly() {
    std::vector<TickReport> reports;
    for (int32_t tick = 0; tick <= lastTick; ++tick) {
      if (tick > 0) {
        sceneClock = tick;
        AdvanceCamera(tick);
      }
      reports.push_back(Judge(tick));
      RotateZ(meshObjects[figureSlot].matrix, M_PI / 20);
    }
    return reports;
  }
};

// Faulty ticks as ranges, for a message that shows where on the path the fault lies.
std::string Ranges(const std::vector<int32_t>& ticks) {
  std::string out;
  for (size_t i = 0; i < ticks.size();) {
    size_t j = i;
    while (j + 1 < ticks.size() && ticks[j + 1] == ticks[j] + 1) ++j;
    char range[32];
    std::snprintf(range, sizeof range, j > i ? "%s%d-%d" : "%s%d", out.empty() ? "" : ", ", ticks[i], ticks[j]);
    out += range;
    i = j + 1;
  }
  return out;
}

}  // namespace

// The track's rows are interpolated without renormalising, and between keys 14 and 15 (nearly
// opposed views) the camera's axes collapse to under a tenth of a rotation's volume: those
// few frames smear the whole world across the screen and are not judged here.
TEST_F(BowlFlight, NoShownFaceIsDroppedAnywhereOnThePath) {
  std::vector<int32_t> faulty, collapsed;
  TickReport worst = {0, 0, 0, 0, 0};
  for (const TickReport& r : Fly()) {
    if (std::fabs(r.collapse) < 0.1) {
      collapsed.push_back(r.tick);
      continue;
    }
    if (r.holePixels > 0) faulty.push_back(r.tick);
    if (r.holePixels > worst.holePixels) worst = r;
  }
  EXPECT_TRUE(faulty.empty()) << "holes in the bowl at ticks " << Ranges(faulty) << "; worst tick " << worst.tick
                              << " with about " << worst.holePixels << " pixels";
  EXPECT_EQ(Ranges(collapsed), "1809-1817");
}

TEST_F(BowlFlight, FigureStaysInSightWhileKeysSixToEightCircleIt) {
  const std::vector<TickReport> reports = Fly();
  std::vector<int32_t> faulty;
  int fewest = modelFigure.vertexCount;
  for (int32_t tick = scene4KeyTimes[6]; tick <= scene4KeyTimes[8]; ++tick) {
    const int seen = reports[static_cast<size_t>(tick)].figureInSight;
    fewest = std::min(fewest, seen);
    if (2 * seen < modelFigure.vertexCount) faulty.push_back(tick);
  }
  EXPECT_TRUE(faulty.empty()) << "figure mostly hidden or off the screen at ticks " << Ranges(faulty)
                              << "; fewest vertices in sight " << fewest << " of " << modelFigure.vertexCount;
}


// Looking up at the figure the screen's lowest row is near level, so a bowl lying below the
// camera is below the screen too: then only the pole shows (about 2% of the screen). The bowl
// must stand up into the view behind the figure in most of these frames.
TEST_F(BowlFlight, BowlFillsPartOfTheScreenWhileKeysSixToEightCircleTheFigure) {
  const std::vector<TickReport> reports = Fly();
  std::vector<double> shares;
  std::vector<int32_t> faulty;
  for (int32_t tick = scene4KeyTimes[6]; tick <= scene4KeyTimes[8]; ++tick) {
    const double share = reports[static_cast<size_t>(tick)].bowlShare;
    shares.push_back(share);
    if (share < 0.05) faulty.push_back(tick);
  }
  std::sort(shares.begin(), shares.end());
  EXPECT_GE(shares[shares.size() / 2], 0.15) << "median share of the screen";
  EXPECT_TRUE(faulty.empty()) << "bowl almost out of the screen at ticks " << Ranges(faulty);
}
