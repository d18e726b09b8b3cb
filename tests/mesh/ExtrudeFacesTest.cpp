// Extrude, inset and peak of single faces, and moving isolated faces along
// their normals.
#include "mesh/DragOperation.h"
#include "support/DragFixtures.h"
#include "support/MeshFixtures.h"

#include <cmath>
#include <vector>

namespace {

using ExtrudeFaces = MeshTest;

// Uses of each edge by the faces of the mesh.
std::vector<int32_t> EdgeUses(const SimpleSolid& mesh)
{
    std::vector<int32_t> first, second, uses;
    mesh.BuildEdgeFaceTable(first, second, uses);
    return uses;
}

TEST_F(ExtrudeFaces, OneQuadOfACubeBecomesAPrism)
{
    auto cube = MakeCube();
    cube->SelectFace(1); // front, +z: points 4, 7, 6, 5
    const auto before = cube->Clone();

    FakeDragComponent component(std::move(cube));
    MeshDrag drag(&SimpleSolid::ExtrudeFaces);
    ASSERT_EQ(drag.Start({&component}), 1);
    const MeshEditMap& record = *drag.GetRecord(0);
    ASSERT_EQ(record.movedCount, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(record.movedPoints[i], 8 + i);
        ExpectNearPoint(record.directions[i], Point3{0, 0, 1});
        ExpectNearPoint(component.Shown()->points[8 + i], before->points[before->GetFacePoint(1, i)] + Point3{0, 0, 10});
    }
    drag.Step(2.0f);
    drag.Commit();

    SimpleSolid& mesh = *component.own;
    EXPECT_EQ(mesh.pointCount, 12);
    EXPECT_EQ(mesh.faceCount, 10); // five kept, four sides, the cap
    const std::vector<int> selected = Selected(mesh, 'f');
    ASSERT_EQ(selected.size(), 1u);
    const int cap = selected[0];
    for (int k = 0; k < 4; k++)
        ExpectNearPoint(mesh.points[mesh.GetFacePoint(cap, k)],
                   before->points[before->GetFacePoint(1, k)] + Point3{0, 0, 2});
    EXPECT_EQ(mesh.FixNormals(), 0); // the walls agree with the kept faces and the cap
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(ExtrudeFaces, BorderEdgesStayBorderEdges)
{
    auto grid = MakeGrid(1, 1);
    grid->SelectFace(0);
    bool started = false;
    auto mesh = DragAndCommit(std::move(grid), &SimpleSolid::ExtrudeFaces, {1.0f}, 0, &started);
    ASSERT_TRUE(started);
    EXPECT_EQ(mesh->pointCount, 8);
    EXPECT_EQ(mesh->faceCount, 5);
    const std::vector<int32_t> uses = EdgeUses(*mesh);
    for (int e = 1; e <= 4; e++) EXPECT_EQ(uses[e], 1) << "old edge " << e;
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(ExtrudeFaces, AdjacentFacesGiveSeparatePrisms)
{
    auto grid = MakeGrid(2, 1); // faces 0 and 1 share the edge from point 1 to 4
    grid->SelectAllFaces();
    const int shared = grid->FindEdge(1, 4);
    auto mesh = DragAndCommit(std::move(grid), &SimpleSolid::ExtrudeFaces, {1.0f});
    EXPECT_EQ(mesh->pointCount, 14);
    EXPECT_EQ(mesh->faceCount, 10);
    EXPECT_EQ(EdgeUses(*mesh)[shared], 2); // an inner wall from each face
    const std::vector<int> caps = Selected(*mesh, 'f');
    ASSERT_EQ(caps.size(), 2u);
    for (int k = 0; k < 4; k++) EXPECT_LT(mesh->FindCornerOfPoint(caps[1], mesh->GetFacePoint(caps[0], k)), 0);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(ExtrudeFaces, InsetKeepsTheInnerEdgesAtTheAmount)
{
    for (uint8_t mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        auto grid = MakeGrid(1, 1);
        grid->SelectFace(0);
        const float amount = mode == 0 ? 0.25f : 1.0f;
        auto mesh = DragAndCommit(std::move(grid), &SimpleSolid::InsetFaces, {amount}, mode);
        ASSERT_EQ(mesh->faceCount, 5);
        const std::vector<int> caps = Selected(*mesh, 'f');
        ASSERT_EQ(caps.size(), 1u);
        // Mode 0: the edges move in by the amount; mode 1 at amount 1: every
        // inner corner reaches the centroid.
        const Point3 expected[4] = {{0.25f, 0.25f, 0}, {0.25f, 0.75f, 0}, {0.75f, 0.75f, 0}, {0.75f, 0.25f, 0}};
        for (int k = 0; k < 4; k++)
            ExpectNearPoint(mesh->points[mesh->GetFacePoint(caps[0], k)], mode == 0 ? expected[k] : Point3{0.5f, 0.5f, 0});
        EXPECT_EQ(Problems(*mesh), 0);
    }
}

TEST_F(ExtrudeFaces, InsetCornersMoveAlongTheirMiters)
{
    struct Case {
        const char* name;
        std::vector<Point3> corners;
        int corner;
        Point3 direction;
        float tolerance;
    };
    auto triangle = [](double degrees) {
        const double r = degrees * kDegreesToRadians;
        return std::vector<Point3>{{0, 0, 0}, {1, 0, 0}, {float(std::cos(r)), float(std::sin(r)), 0}};
    };
    auto bisector = [](double degrees, float length) {
        const double r = degrees / 2 * kDegreesToRadians;
        return Point3{float(std::cos(r)), float(std::sin(r)), 0} * length;
    };
    const Case cases[] = {
        {"right angle", triangle(90), 0, bisector(90, std::sqrt(2.0f)), 1e-5f},
        {"20 degrees", triangle(20), 0, bisector(20, 1.0154266f), 1e-5f},
        // The sum of two nearly opposite unit vectors is only good to a few percent.
        {"179.9 degrees, capped", triangle(179.9), 0, bisector(179.9, 6.826f), 1e-3f},
        {"straight", {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, Point3{}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleSolid mesh;
        for (const Point3& p : c.corners) mesh.AddPoint(p);
        mesh.OpenFace(0, 0);
        for (int i = 0; i < int(c.corners.size()); i++) mesh.VertexN(i);
        mesh.CloseFace();
        mesh.SelectFace(0);
        MeshEditMap record;
        ASSERT_TRUE(mesh.InsetFaces(record));
        ASSERT_EQ(record.movedCount, int(c.corners.size()));
        ExpectNearPoint(record.directions[c.corner], c.direction, c.tolerance);
        ExpectNearPoint(record.mesh->points[record.movedPoints[c.corner]],
                   c.corners[c.corner] + c.direction * kInsetStartOffset, c.tolerance);
    }
    // At 20 degrees the corner keeps about 0.18 a from either edge.
    EXPECT_NEAR(1.0154266f * std::sin(10 * kDegreesToRadians), 0.1763f, 1e-4f);
}

TEST_F(ExtrudeFaces, PeakMakesAFanToTheApex)
{
    auto cube = MakeCube();
    cube->SelectFace(1);
    FakeDragComponent component(std::move(cube));
    MeshDrag drag(&SimpleSolid::PeakFaces);
    ASSERT_EQ(drag.Start({&component}), 1);
    const MeshEditMap& record = *drag.GetRecord(0);
    ASSERT_EQ(record.movedCount, 1);
    ExpectNearPoint(record.basePositions[0], Point3{0, 0, 1});
    ExpectNearPoint(component.Shown()->points[8], Point3{0, 0, 11});
    drag.Step(1.5f);
    drag.Step(0.0f); // back in the face's plane, on its centroid
    ExpectNearPoint(component.Shown()->points[8], Point3{0, 0, 1});
    drag.Step(0.5f);
    drag.Commit();

    SimpleSolid& mesh = *component.own;
    EXPECT_EQ(mesh.pointCount, 9);
    EXPECT_EQ(mesh.faceCount, 9);
    for (int f = 5; f < 9; f++) {
        EXPECT_EQ(mesh.GetFaceEdgeCount(f), 3);
        EXPECT_GE(mesh.FindCornerOfPoint(f, 8), 0);
    }
    ExpectNearPoint(mesh.points[8], Point3{0, 0, 1.5f});
    EXPECT_TRUE(Selected(mesh, 'f').empty());
    EXPECT_EQ(mesh.FixNormals(), 0);
    EXPECT_EQ(Problems(mesh), 0);
}

// The right quad and its mirror quad: the twin side builds nothing itself,
// the modelled side builds both prisms with linked points and faces.
TEST_F(ExtrudeFaces, MirroredFacesGiveMirroredPrisms)
{
    auto both = MakeMirroredMesh();
    both->SelectFace(0); // and its mirror face 1
    FakeDragComponent component(std::move(both));
    MeshDrag drag(&SimpleSolid::ExtrudeFaces);
    ASSERT_EQ(drag.Start({&component}), 1);
    const MeshEditMap& record = *drag.GetRecord(0);
    ASSERT_EQ(record.movedCount, 8);
    const SimpleSolid& shown = *component.Shown();
    for (int i = 0; i < 8; i += 2) {
        EXPECT_EQ(shown.GetMirrorPoint(record.movedPoints[i]), record.movedPoints[i + 1]);
        EXPECT_TRUE(shown.IsMirrorTwin(record.movedPoints[i + 1]));
        EXPECT_EQ(record.directions[i + 1], MirrorImage(record.directions[i]));
    }
    EXPECT_EQ(shown.faceCount, 3 + 10);
    for (int f = 3; f < shown.faceCount; f += 2) EXPECT_EQ(shown.FaceMirror(f), f + 1);
    drag.Step(2.0f);
    drag.Commit();
    EXPECT_EQ(component.own->faceCount, 11);
    EXPECT_EQ(component.own->pointCount, 16);
    EXPECT_EQ(Selected(*component.own, 'f').size(), 2u);
    EXPECT_EQ(Problems(*component.own), 0);

    // Selecting only the twin side gives the same mesh.
    auto twinOnly = MakeMirroredMesh();
    twinOnly->faces[1].flags |= FACE_SELECTED;
    auto mesh = DragAndCommit(std::move(twinOnly), &SimpleSolid::ExtrudeFaces, {2.0f});
    EXPECT_EQ(DescribeMeshDifference(*mesh, *component.own), "");
}

TEST_F(ExtrudeFaces, AFaceAcrossTheMirrorPlaneIsBuiltOnce)
{
    for (bool peak : {false, true}) {
        SCOPED_TRACE(peak ? "peak" : "extrude");
        auto mesh = MakeMirroredMesh();
        mesh->SelectFace(2); // the pentagon 5 3 4 6 7
        MeshEditMap record;
        ASSERT_TRUE(peak ? mesh->PeakFaces(record) : mesh->ExtrudeFaces(record));
        SimpleSolid& built = *record.mesh;
        if (peak) {
            // One apex on the plane; no triangle on the two edges without a
            // modelled end, two mirrored pairs and one triangle across the plane.
            ASSERT_EQ(record.movedCount, 1);
            EXPECT_TRUE(built.IsOnMirrorAxis(record.movedPoints[0]));
            EXPECT_EQ(record.directions[0].x, 0.0f);
            EXPECT_EQ(built.faceCount, 3 + 5);
        } else {
            // New points for the axis corner (on the axis) and for the two
            // modelled corners with their twins; five walls and the cap.
            ASSERT_EQ(record.movedCount, 5);
            EXPECT_TRUE(built.IsOnMirrorAxis(record.movedPoints[0]));
            EXPECT_EQ(built.faceCount, 3 + 6);
            EXPECT_EQ(built.FaceMirror(built.faceCount - 1), built.faceCount - 1);
            EXPECT_TRUE(built.IsFaceSelected(built.faceCount - 1));
        }
        record.Apply(3.0f);
        FinishDragMesh(built);
        EXPECT_EQ(Problems(built), 0);
        mesh->DeselectFace(2);
        EXPECT_EQ(DescribeMeshDifference(*mesh, *MakeMirroredMesh()), ""); // the current mesh is only read
    }
}

// A face lying in the mirror plane is its own mirror face without crossing
// the plane; every face built from it needs a mirror face, so it is built on
// both sides.
TEST_F(ExtrudeFaces, AFaceInTheMirrorPlaneIsBuiltOnBothSides)
{
    for (const auto& operation : {&SimpleSolid::ExtrudeFaces, &SimpleSolid::InsetFaces, &SimpleSolid::PeakFaces}) {
        auto mesh = MakeMirroredMesh();
        const int a = mesh->AddMirroredPoint(Point3{0, 0, 1});
        const int b = mesh->AddMirroredPoint(Point3{0, 1, 1});
        const int wall = AddFace(*mesh, {0, 3, b, a});
        mesh->SetMirrorFacePair(wall, wall);
        mesh->SelectFace(wall);
        ASSERT_EQ(Problems(*mesh), 0);
        bool started = false;
        auto result = DragAndCommit(std::move(mesh), operation, {0.5f}, 0, &started);
        EXPECT_TRUE(started);
        EXPECT_EQ(Problems(*result), 0);
        EXPECT_GT(result->faceCount, 4);
    }
}

TEST_F(ExtrudeFaces, OnlyIsolatedFacesMoveAlongTheirNormals)
{
    auto grid = MakeGrid(4, 1);
    grid->SelectFace(0);
    grid->SelectFace(1); // shares points with face 0
    MeshEditMap none;
    EXPECT_FALSE(grid->MoveFacesAlongNormals(none));
    EXPECT_EQ(none.mesh, nullptr);

    grid->SelectFace(3); // points 3, 8, 9, 4, none used by another selected face
    auto mesh = DragAndCommit(std::move(grid), &SimpleSolid::MoveFacesAlongNormals, {2.0f});
    EXPECT_EQ(mesh->pointCount, 10);
    EXPECT_EQ(mesh->faceCount, 4);
    for (int p = 0; p < 10; p++) EXPECT_EQ(mesh->points[p].z, (p == 3 || p == 4 || p == 8 || p == 9) ? 2.0f : 0.0f);
    EXPECT_EQ(Problems(*mesh), 0);
}

} // namespace
