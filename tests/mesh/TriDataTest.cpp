/*
 * Checks how a mesh becomes flat vertex and triangle arrays, and how points are split until each
 * has one texture coordinate. Corners that agree in point, normal and the other attributes are
 * welded into one vertex, so the same cube gives 24 vertices or 8 depending on its smoothing.
 * Faces are cut into fans with the winding reversed, and the tests compare triangles by position
 * because welding decides the vertex numbers. Normals must be computed before the arrays are
 * built, or defaults take their place.
 */
#include "mesh/MeshTriData.h"
#include "support/MeshFixtures.h"

namespace {

class TriDataTest : public MeshTest {};

// Positions are packed three floats to a vertex, so vertex v starts at 3 * v. Nothing checks the
// range: vertex must be below vertexCount.
Point3 PositionOf(const TriData& t, int vertex)
{
    return {t.positions[3 * vertex], t.positions[3 * vertex + 1], t.positions[3 * vertex + 2]};
}

// The positions of triangle i's three corners.
std::vector<Point3> Triangle(const TriData& t, int i)
{
    return {PositionOf(t, t.indices[3 * i]), PositionOf(t, t.indices[3 * i + 1]), PositionOf(t, t.indices[3 * i + 2])};
}

} // namespace

TEST_F(TriDataTest, FacetedCubeHasAVertexPerCornerAndFansInReverse)
{
    auto cube = MakeCube();
    cube->ComputeNormals();  // 45 degrees: every edge hard, every corner its own normal
    TriData t(cube.get());
    EXPECT_EQ(t.vertexCount, 24);
    EXPECT_EQ(t.triangleCount, 12);
    ASSERT_EQ(t.indices.size(), 36u);
    // Face 0 is the quad 0, 1, 2, 3: triangles (c0, c2, c1) and (c0, c3, c2).
    const Point3* p = cube->points.get();
    EXPECT_EQ(Triangle(t, 0), (std::vector<Point3>{p[0], p[2], p[1]}));
    EXPECT_EQ(Triangle(t, 1), (std::vector<Point3>{p[0], p[3], p[2]}));
    // Face 1 is 4, 7, 6, 5.
    EXPECT_EQ(Triangle(t, 2), (std::vector<Point3>{p[4], p[6], p[7]}));
    // Normals follow the faces: the first face's corners all face -z.
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(t.normals[3 * t.indices[k] + 2], -1.0f);
    // Binormals are left out because ComputeNormals was not asked for them, while texture
    // coordinates are present, two floats for each of the 24 vertices.
    EXPECT_TRUE(t.binormals.empty());
    EXPECT_EQ(t.texCoords.size(), 48u);
}

TEST_F(TriDataTest, SmoothCubeWeldsToItsEightPoints)
{
    auto cube = MakeCube();
    // The cube's faces meet at 90 degrees, so a limit just above that makes every edge smooth. All
    // corners at a point then share one normal and can weld.
    cube->smoothingAngle = 90.5f;
    cube->ComputeNormals();
    TriData t(cube.get());
    EXPECT_EQ(t.vertexCount, 8);
    EXPECT_EQ(t.triangleCount, 12);
    for (int v = 0; v < 8; v++) {
        const Point3 n{t.normals[3 * v], t.normals[3 * v + 1], t.normals[3 * v + 2]};
        EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
        // A corner normal averages three perpendicular faces, so each component is 1 / sqrt(3) in
        // size, with the sign depending on the corner.
        EXPECT_NEAR(std::fabs(n.x), 0.57735f, 1e-4f);
    }
}

TEST_F(TriDataTest, MissingRunsGiveDefaultAttributes)
{
    auto cube = MakeCube();  // no normals computed: no runs at all
    TriData t(cube.get());
    // With no runs, all corners of a point get the same defaults, so nothing keeps them apart and
    // the eight points remain.
    EXPECT_EQ(t.vertexCount, 8);
    for (int v = 0; v < t.vertexCount; v++) {
        EXPECT_EQ(t.normals[3 * v], 0.0f);
        EXPECT_EQ(t.normals[3 * v + 1], 1.0f);
        EXPECT_EQ(t.normals[3 * v + 2], 0.0f);
        EXPECT_EQ(t.texCoords[2 * v], 0.0f);
        EXPECT_EQ(t.texCoords[2 * v + 1], 0.0f);
    }
}

TEST_F(TriDataTest, BinormalsAreCarriedAndWeldedWhenTheMeshHasThem)
{
    auto cube = MakeCube();
    cube->smoothingAngle = 90.5f;
    cube->ComputeNormals(true);
    // Without at least one binormal in the mesh, the size check below would say nothing about
    // carrying them.
    ASSERT_GE(cube->binormalCount, 1);
    TriData t(cube.get());
    EXPECT_EQ(t.binormals.size(), size_t(t.vertexCount) * 3);
    // Only a lower bound: corners with the same point and normal can still differ in binormal and
    // then stay separate vertices.
    EXPECT_GE(t.vertexCount, 8);
}

TEST_F(TriDataTest, EveryFaceIsFannedWithItsMaterialAndShortFacesAreSkipped)
{
    SimpleSolid mesh;
    for (int i = 0; i < 5; i++) {
        const double a = i * 2 * M_PI / 5;
        mesh.AddPoint({float(std::cos(a)), float(std::sin(a)), 0.0f});
    }
    mesh.AddPoint({0.0f, 0.0f, 1.0f});
    mesh.SetMaterialCount(3, &defaultMaterial);
    AddFace(mesh, {0, 5}, 1);  // two corners: no triangle, but its corners are passed over
    AddFace(mesh, {0, 1, 2, 3, 4}, 2);
    // Starts at a value the mesh does not hold, so the 1 seen afterwards must have been written by
    // the call, from triangleDataFlag.
    int32_t flag = -1;
    TriData t;
    mesh.triangleDataFlag = 1;
    EXPECT_EQ(mesh.BuildTriData(t.triangleCount, t.vertexCount, t.materialCount, t.indices, t.positions, t.normals,
                                t.binormals, t.texCoords, t.triangleMaterials, t.materials, &flag),
              1);
    EXPECT_EQ(flag, 1);
    // A face of n corners gives n - 2 triangles: 3 from the pentagon and none from the two-corner
    // face, whose material 1 therefore does not appear in the list below.
    EXPECT_EQ(t.triangleCount, 3);
    EXPECT_EQ(t.triangleMaterials, (std::vector<int32_t>{2, 2, 2}));
    EXPECT_EQ(t.materialCount, 3);
    EXPECT_EQ(t.materials, (std::vector<Material*>{&defaultMaterial, &defaultMaterial, &defaultMaterial}));
    const Point3* p = mesh.points.get();
    // Also shows that the short face's corners were stepped over. Read from the pool's start, the
    // corners would be 0, 5, 0 and this triangle would be p[0], p[0], p[5].
    EXPECT_EQ(Triangle(t, 0), (std::vector<Point3>{p[0], p[2], p[1]}));
    EXPECT_EQ(Triangle(t, 2), (std::vector<Point3>{p[0], p[4], p[3]}));
}

TEST_F(TriDataTest, NoMeshGivesAnEmptyRecord)
{
    TriData t(nullptr);
    EXPECT_EQ(t.triangleCount, 0);
    EXPECT_EQ(t.vertexCount, 0);
    EXPECT_EQ(t.materialCount, 0);
    EXPECT_TRUE(t.indices.empty() && t.positions.empty() && t.binormals.empty() && t.materials.empty());
    // Create also accepts a null mesh, and returns an empty record instead of a null pointer.
    auto made = TriData::Create(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->vertexCount, 0);
}

namespace {

// Three triangles around point 5, which they use with texture coordinates
// 2, 7 and 2; every other point keeps one coordinate.
std::unique_ptr<SimpleSolid> FanAroundPointFive(bool thirdTextured)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int i = 0; i < 5; i++) mesh->AddPoint({float(i), 1.0f, 0.0f});
    mesh->AddPoint({2.0f, 0.0f, 0.0f});
    for (int i = 0; i < 8; i++) mesh->AddTexCoord({float(i), 0.0f});
    auto face = [&](std::initializer_list<std::pair<int, int>> corners, bool textured) {
        mesh->OpenFace(0, textured ? FACE_HAS_TEXCOORDS : 0);
        for (auto [point, uv] : corners) {
            // The coordinate is set before VertexN because the shared face builder supplies it for
            // the corner being added. An untextured face goes through the same steps but is opened
            // without the flag.
            theFaceBuilder.currentTexCoord = uv;
            mesh->VertexN(point);
        }
        mesh->CloseFace();
    };
    face({{5, 2}, {0, 0}, {1, 1}}, true);
    face({{5, 7}, {1, 1}, {2, 3}}, true);
    face({{5, 2}, {2, 3}, {3, 4}}, thirdTextured);
    return mesh;
}

} // namespace

TEST_F(TriDataTest, SplittingGivesEachPointOneTextureCoordinate)
{
    auto mesh = FanAroundPointFive(true);
    EXPECT_EQ(mesh->SplitTexturedPoints(), 1);
    ASSERT_EQ(mesh->pointCount, 7);
    // The added point is a copy in the same place, so the surface keeps its shape.
    EXPECT_EQ(mesh->points[6], mesh->points[5]);
    // The first coordinate met, 2, keeps point 5; coordinate 7 moves to the new point 6; the third
    // face uses 2 again and so stays on 5.
    EXPECT_EQ(mesh->GetFacePoint(0, 0), 5);
    EXPECT_EQ(mesh->GetFacePoint(1, 0), 6);
    EXPECT_EQ(mesh->GetFacePoint(2, 0), 5);
    // The faces still close: each corner's edge ends where the next begins.
    for (int f = 0; f < 3; f++)
        for (int k = 0; k < 3; k++) {
            // Pool entries are signed edges, whose sign gives the direction in which the face runs
            // along them. Moving a corner to a new point changes the edges on both sides of it,
            // and the last edge must still lead back to the first.
            int start = 0, end = 0, nextStart = 0, nextEnd = 0;
            ASSERT_TRUE(mesh->GetSignedEdgePoints(mesh->indexPool[mesh->faces[f].faceBase + k], start, end));
            ASSERT_TRUE(mesh->GetSignedEdgePoints(mesh->indexPool[mesh->faces[f].faceBase + (k + 1) % 3], nextStart,
                                                  nextEnd));
            EXPECT_EQ(end, nextStart);
        }
    EXPECT_EQ(Problems(*mesh), 0);
    // A second call finds one coordinate per point and adds nothing.
    EXPECT_EQ(mesh->SplitTexturedPoints(), 0);

    // A corner without a coordinate differs from one with a coordinate.
    auto untextured = FanAroundPointFive(false);
    // Point 1 has coordinate 1 in both of its faces, and point 3 is used only by the untextured
    // face, so neither is split.
    EXPECT_EQ(untextured->SplitTexturedPoints(), 3);  // point 5 for 7 and for none, point 2 for none
}
