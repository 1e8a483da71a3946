// Grid faces, model loading and the particle rings.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/engine3d.h"

// Checks generated and loaded geometry: triangles over the vertex grid, a model copied into a mesh
// slot, and the points of the particle rings. Each test calls the engine and reads the result back
// from shared globals, with FillGridIndex run ahead of GenerateGridFaces.
TEST(Mesh, GridFacesRunFromTheLastCellInBothWindings) {
  FillGridIndex();
  EXPECT_EQ(gridIndex[7][13], 153);
  struct Case {
    GridWinding winding;
    int face;
    uint16_t a, b, c;
  };
  // Each of the 19 x 19 cells gives two triangles, 722 in all. Faces 0 and 1 split the last cell,
  // and face 38 opens the row before it because a row takes 19 * 2 faces.
  const Case cases[] = {
      {skyWinding, 0, 399, 379, 398},   {skyWinding, 1, 379, 378, 398},
      {skyWinding, 720, 21, 1, 20},     {skyWinding, 721, 1, 0, 20},
      {skyWinding, 2, 398, 378, 397},   {groundWinding, 0, 399, 398, 379},
      {groundWinding, 1, 398, 378, 379}, {groundWinding, 721, 20, 0, 1},
      {skyWinding, 38, 379, 359, 378},
  };
  for (const Case& c : cases) {
    GenerateGridFaces(2, c.winding);
    ASSERT_EQ(meshObjects[2].faceCount, 722);
    const uint16_t* f = meshObjects[2].faces[c.face];
    EXPECT_EQ(f[0], c.a) << c.face;
    EXPECT_EQ(f[1], c.b) << c.face;
    EXPECT_EQ(f[2], c.c) << c.face;
  }
}

TEST(Mesh, LoadModelNegatesVerticesAndCopiesFacesAsStored) {
  const int16_t vertices[4][3] = {{1, -2, 300}, {-32768, 0, -268}, {5, 6, 7}, {0, 0, 0}};
  const uint16_t faces[2][3] = {{0, 1, 2}, {3, 2, 1}};
  const ModelData model = {4, 2, vertices, faces};
  MeshObject& object = meshObjects[1];
  object.faceCount = 5;
  object.faces[4][0] = 77;  // beyond the new faceCount: kept
  object.colour[0] = 12;
  LoadModel(1, model);
  EXPECT_EQ(object.vertexCount, 4);
  EXPECT_EQ(object.faceCount, 2);
  EXPECT_EQ(object.vertices[0].x, -1);
  EXPECT_EQ(object.vertices[0].y, 2);
  EXPECT_EQ(object.vertices[0].z, -300);
  // Negating -32768 gives 32768, one past the int16_t maximum, so the result needs a wider type.
  EXPECT_EQ(object.vertices[1].x, 32768);
  EXPECT_EQ(object.vertices[1].z, 268);
  EXPECT_EQ(object.faces[1][0], 3);
  EXPECT_EQ(object.faces[1][2], 1);
  EXPECT_EQ(object.faces[4][0], 77);
  EXPECT_EQ(object.colour[0], 12);
}

TEST(Mesh, ParticleRings) {
  BuildParticleRings();
  EXPECT_EQ(ringCount, 2);
  EXPECT_EQ(particleRings[0].count, 32);
  EXPECT_EQ(particleRings[1].count, 12);
  EXPECT_NEAR(particleRings[0].points[8].x, 750, 1e-12);  // i pi/16 = pi/2
  EXPECT_NEAR(particleRings[0].points[8].y, 0, 1e-12);
  // 8 pi / 3 is a full turn plus 2 pi / 3, so the expected z is about 43.3.
  EXPECT_NEAR(particleRings[0].points[8].z, 50 * std::sin(8 * M_PI / 3), 1e-12);
  EXPECT_NEAR(particleRings[1].points[3].x, 300, 1e-12);
  EXPECT_NEAR(particleRings[1].points[2].z, 40, 1e-12);
  EXPECT_EQ(particleRings[1].matrix.m[3][3], 1);
  EXPECT_EQ(particleRings[1].matrix.m[0][1], 0);
}
