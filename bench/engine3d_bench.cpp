// Cost of the triangle fillers and their edge walk, the projection, the light spot, the depth
// sort and a full scene-2-sized renderer pass (the stone circle, ground and dome grids and both
// light rings).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "platform/machine.h"
#include "show/show.h"

namespace {

// Benchmarks here prepare their input from constants or fixed seeds, then call one engine function
// repeatedly in the timed loop. The fillers, the flare and the renderer draw into the shared
// frameBuffer, while the sorts work in place on the shared depthList and depthCount.
// BuildStoneWorld has to run before RenderScene2, since it fills the meshes that are drawn, and
// Key builds the matrices that pass is measured with.
Matrix4 Key(std::initializer_list<double> rows) {
  Matrix4 m;
  SetIdentity(m);
  auto it = rows.begin();
  // Takes exactly twelve values, three per row, so a shorter list would be read past its end. The
  // fourth column keeps what SetIdentity put there.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = *it++;
  return m;
}

// A world of scene 2's shape: stones in slot 1, a 20x20 ground in slot 0 and dome in slot 2.
void BuildStoneWorld() {
  lightLength = 1.593737745050923;
  BuildFlareSprite();
  BuildParticleRings();
  FillGridIndex();
  std::srand(1);
  for (int i = 0; i < 3; ++i) SetIdentity(meshObjects[i].matrix);
  LoadModel(1, modelStones);
  MeshObject& dome = meshObjects[2];
  MeshObject& ground = meshObjects[0];
  dome.vertexCount = ground.vertexCount = gridVertices;
  for (int i = 0; i < gridVertices; ++i) {
    const int q = i / gridSize, r = i % gridSize;
    // A vertex can pass both tests: q = 0, r = 1 is edge and ring at once. The dome tests edge
    // first and gives it 500, the ground tests ring and gives it 299.
    const bool edge = q == 0 || q == 19 || r == 0 || r == 19;
    const bool ring = q == 1 || q == 18 || r == 1 || r == 18;
    // Distance in grid steps from vertex (10, 10), which shapes the dome: 0 steps gives -9701, and
    // the farthest inner vertex, q = r = 2, gives 11.31 steps and 9600 - 9701 = -101.
    const double spread = std::sqrt((10.0 - r) * (10 - r) + (10.0 - q) * (10 - q));
    dome.vertices[i] = {5000.0 * r - 50000, 5000.0 * q - 50000,
                        edge ? 500 : ring ? 299 : std::round(848.53 * spread) - 9701};
    const bool plateau = q >= 5 && q <= 15 && r >= 5 && r <= 15;
    // Edge vertices borrow the dome's x and y, so the dome's vertex must be written first. Along a
    // middle row x jumps from -50000 at r = 0 to -9000 at r = 1. Rough heights run from 200 down
    // to 200 - 5 * 499 = -2295.
    ground.vertices[i] = {edge ? dome.vertices[i].x : 1000.0 * r - 10000,
                          edge ? dome.vertices[i].y : 1000.0 * q - 10000,
                          plateau || ring ? 299 : 200 - 5.0 * (std::rand() % 500)};
  }
  GenerateGridFaces(2, skyWinding);
  GenerateGridFaces(0, groundWinding);
  for (int i = 0; i < 3; ++i) {
    LightFaces(meshObjects[i]);
    ColourFromShade(meshObjects[i]);
  }
  objectCount = 3;
  showPhase = 2;
  solidMode = 1;
}

const Matrix4 stoneKeys[] = {
    Key({-0.9599, 0.2424, 0.1407, -0.2042, -0.2611, -0.9435, -0.1919, -0.9344, 0.3002, 35.67, 2925.53, -1027.45}),
    Key({-0.0082, -0.9948, 0.1016, 0.1940, -0.1013, -0.9758, 0.9810, 0.0118, 0.1938, -2985.92, -84.95, -721.31}),
    Key({-0.3311, 0.9120, -0.0103, -0.2216, -0.0866, -0.9588, -0.8951, -0.3164, 0.2323, 9614.94, 4262.97, -1752.61}),
    Key({-0.8173, 0.5073, -0.0280, 0.1085, 0.1353, -0.9526, -0.4906, -0.8067, -0.1823, 795.83, 1210.04, 87.28}),
};

void BM_RenderScene2(benchmark::State& state) {
  BuildStoneWorld();
  // Must follow BuildStoneWorld, which sets solidMode to 1 and would undo the benchmark's
  // argument.
  solidMode = static_cast<uint8_t>(state.range(1));
  const Matrix4& key = stoneKeys[state.range(0)];
  int entries = 0;
  for (auto _ : state) {
    std::memset(frameBuffer, 0, screenBytes);
    RenderScene2(key);
    entries = depthCount;
    benchmark::DoNotOptimize(frameBuffer[64000]);
  }
  state.counters["faces+spots"] = entries;
}
BENCHMARK(BM_RenderScene2)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_FillSolid(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  int32_t x = 0;
  for (auto _ : state) {
    // 37 and 400 share no factor, so x visits all 400 columns before it repeats. Size 24 at x = 37
    // gives corners (37, 10), (61, 18) and (43, 34).
    x = (x + 37) % 400;
    FillSolid(x, 10, x + size, 10 + size / 3, x + size / 4, 10 + size, 9);
  }
  benchmark::DoNotOptimize(frameBuffer[0]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillSolid)->Arg(8)->Arg(24)->Arg(40)->Arg(64)->Arg(300);

void BM_FillGlass(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) FillGlass(100, 10, 100 + size, 10 + size / 3, 100 + size / 4, 10 + size, 40);
  benchmark::DoNotOptimize(frameBuffer[0]);
}
BENCHMARK(BM_FillGlass)->Arg(8)->Arg(64)->Arg(300);

// Edges of every slope and length, some starting above the table (range: edge count).
void BM_WalkEdge(benchmark::State& state) {
  struct Edge {
    int32_t x1, y1, x2, y2;
  };
  std::vector<Edge> edges;
  uint32_t seed = 3;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % range);
  };
  for (int i = 0; i < 256; ++i) {
    const int32_t y1 = next(460) - 60;
    // Braces evaluate left to right, so the draws keep a fixed order. y2 is y1 plus 0 to 119,
    // which makes edges run downward or level, with y1 from -60 to 399.
    edges.push_back({next(900) - 130, y1, next(900) - 130, y1 + next(120)});
  }
  EdgeTable table;
  for (auto _ : state) {
    for (const Edge& e : edges) WalkEdge(e.x1, e.y1, e.x2, e.y2, table, screenHeight);
    benchmark::DoNotOptimize(table[200]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(edges.size()));
}
BENCHMARK(BM_WalkEdge);

// Light spots near the middle and across the frame's edges.
void BM_StampFlare(benchmark::State& state) {
  BuildFlareSprite();
  int i = 0;
  for (auto _ : state) {
    // The mask cycles i through 64 fixed spots: i = 1 passes (-9, -3) and i = 63 passes (673, 11).
    i = (i + 1) & 63;
    StampFlare(i * 11 - 20, (i * 7) % 420 - 10, 0x03000000 + i);
  }
  benchmark::DoNotOptimize(frameBuffer[64000]);
}
BENCHMARK(BM_StampFlare);

void BM_FillAdd(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) FillAdd(100, 10, 100 + size, 10 + size / 3, 100 + size / 4, 10 + size, 40);
  benchmark::DoNotOptimize(frameBuffer[0]);
}
BENCHMARK(BM_FillAdd)->Arg(8)->Arg(64)->Arg(300);

void BM_SortDepthList(benchmark::State& state) {
  std::srand(7);
  DepthEntry input[2400];
  for (int i = 0; i < 2400; ++i) input[i] = {1, i, static_cast<double>(std::rand() % 100000)};
  for (auto _ : state) {
    // The sort is in place, so each pass needs the unsorted input back; otherwise later passes
    // would time an already sorted list. The copy is timed too.
    std::memcpy(depthList, input, sizeof input);
    depthCount = 2400;
    SortDepthList();
  }
  benchmark::DoNotOptimize(depthList[0]);
}
BENCHMARK(BM_SortDepthList)->Unit(benchmark::kMicrosecond);

// A frame's list as the renderers make it: squared distances of face centres, all distinct,
// over a few octaves (range 0: one scene-2 frame's size; the argument is the entry count).
void BM_SortDistinctKeys(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<DepthEntry> input(static_cast<size_t>(n));
  uint32_t seed = 5;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Whole part from the upper bits, fraction from the low byte. The first draw, 1222621274,
    // gives 200 + 5864 + 90 / 256 = 6064.35, stored squared as about 36776360.
    const double d = 200 + (seed >> 8) % 30000 + (seed & 255) / 256.0;
    input[static_cast<size_t>(i)] = {static_cast<uint8_t>(i % 3), i, d * d};
  }
  for (auto _ : state) {
    std::memcpy(depthList, input.data(), input.size() * sizeof(DepthEntry));
    depthCount = static_cast<uint16_t>(n);
    SortDepthList();
  }
  benchmark::DoNotOptimize(depthList[0]);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortDistinctKeys)->Arg(620)->Arg(2400)->Unit(benchmark::kMicrosecond);

// Projection of a grid's worth of camera-space points, a tenth of them behind the camera.
void BM_ProjectVertex(benchmark::State& state) {
  std::vector<Vec3> views(2048);
  uint32_t seed = 9;
  for (Vec3& v : views) {
    seed = seed * 1103515245u + 12345u;
    // x spans -20 to 20, y -15 to 15 and z -4 to 55.9.
    v = {((seed >> 4) % 4001) / 100.0 - 20, ((seed >> 12) % 3001) / 100.0 - 15,
         ((seed >> 20) % 600) / 10.0 - 4};
  }
  std::vector<ProjectedVertex> out(views.size());
  for (auto _ : state) {
    for (size_t i = 0; i < views.size(); ++i) ProjectVertex(views[i], out[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(views.size()));
}
BENCHMARK(BM_ProjectVertex);

}  // namespace
