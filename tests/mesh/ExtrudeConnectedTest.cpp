// Extruding connected regions of selected faces as one piece.
#include "foundation/Messages.h"
#include "mesh/DragOperation.h"
#include "support/DragFixtures.h"
#include "support/MeshFixtures.h"

#include <vector>

namespace {

using ExtrudeConnected = MeshTest;

int SharedPoints(const SimpleSolid& mesh, int a, int b)
{
    int shared = 0;
    for (int k = 0; k < mesh.GetFaceEdgeCount(a); k++) shared += mesh.FindCornerOfPoint(b, mesh.GetFacePoint(a, k)) >= 0;
    return shared;
}

TEST_F(ExtrudeConnected, AdjacentQuadsRiseAsOneRegion)
{
    auto grid = MakeGrid(2, 1); // faces 0 and 1 share the edge from point 1 to 4
    grid->SelectAllFaces();
    auto mesh = DragAndCommit(std::move(grid), &SimpleSolid::ExtrudeConnectedFaces, {2.0f, -1.0f});
    EXPECT_EQ(mesh->pointCount, 12); // no old point is inside the region
    EXPECT_EQ(mesh->faceCount, 8);   // six walls, two caps
    EXPECT_EQ(mesh->FindEdge(1, 4), 0);
    const std::vector<int> caps = Selected(*mesh, 'f');
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(SharedPoints(*mesh, caps[0], caps[1]), 2);
    for (int p = 6; p < 12; p++) EXPECT_EQ(mesh->points[p].z, -1.0f); // pushed inwards
    EXPECT_EQ(mesh->FixNormals(), 0);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(ExtrudeConnected, InnerPointsAndEdgesOfABlockGo)
{
    auto grid = MakeGrid(3, 3);
    grid->SelectAllFaces();
    bool started = false;
    auto mesh = DragAndCommit(std::move(grid), &SimpleSolid::ExtrudeConnectedFaces, {1.0f}, 0, &started);
    ASSERT_TRUE(started);
    EXPECT_EQ(mesh->pointCount, 16 - 4 + 16);
    EXPECT_EQ(mesh->faceCount, 9 + 12);
    // 12 border edges and 12 walls up from the border points, 24 cap edges.
    EXPECT_EQ(mesh->edgeCount, 1 + 12 + 12 + 24);
    for (int p = 0; p < mesh->pointCount; p++) {
        const Point3& at = mesh->points[p];
        const bool inner = at.z == 0 && at.x > 0 && at.x < 3 && at.y > 0 && at.y < 3;
        EXPECT_FALSE(inner) << "point " << p;
    }
    EXPECT_EQ(Selected(*mesh, 'f').size(), 9u);
    EXPECT_EQ(mesh->FixNormals(), 0);
    EXPECT_EQ(Problems(*mesh), 0);
}

// Where faces meet at an angle, a shared point keeps the amount's distance
// from every face plane: along the miter at an edge, to the corner of the
// three planes at a box corner.
TEST_F(ExtrudeConnected, SharedPointsFollowTheOffsetDirection)
{
    struct Case {
        const char* name;
        std::vector<int> faces; // of the cube: 1 front, 2 right, 4 top
    };
    const Case cases[] = {{"box edge", {1, 2}}, {"box corner", {1, 2, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cube = MakeCube();
        for (int f : c.faces) cube->SelectFace(f);
        MeshEditMap record;
        ASSERT_TRUE(cube->ExtrudeConnectedFaces(record));
        for (int i = 0; i < record.movedCount; i++) {
            // Each coordinate at 1 belongs to a selected face's plane.
            const Point3& base = record.basePositions[i];
            Point3 expected;
            if (base.z == 1) expected.z = 1;
            if (base.x == 1) expected.x = 1;
            if (base.y == 1 && c.faces.size() == 3) expected.y = 1;
            ExpectNearPoint(record.directions[i], expected);
        }
        record.Apply(0.5f);
        FinishDragMesh(*record.mesh);
        for (int cap : Selected(*record.mesh, 'f')) {
            // Each cap lies 0.5 out from its old face.
            Point3 n;
            ASSERT_TRUE(record.mesh->GetFaceNormal(cap, n));
            const Point3& corner = record.mesh->points[record.mesh->GetFacePoint(cap, 0)];
            EXPECT_NEAR(Dot(corner, n), 1.5f, 1e-5f);
        }
        EXPECT_EQ(Problems(*record.mesh), 0);
    }
}

TEST_F(ExtrudeConnected, FacesTouchingAtOnePointStaySeparate)
{
    auto grid = MakeGrid(2, 2);
    grid->SelectFace(0);
    grid->SelectFace(3); // both have point 4 at (1, 1)
    auto mesh = DragAndCommit(std::move(grid), &SimpleSolid::ExtrudeConnectedFaces, {1.0f});
    EXPECT_EQ(mesh->pointCount, 9 + 8);
    EXPECT_EQ(mesh->faceCount, 2 + 10);
    const std::vector<int> caps = Selected(*mesh, 'f');
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(SharedPoints(*mesh, caps[0], caps[1]), 0);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(ExtrudeConnected, MirroredRegionsTouchingAtOnePointAreRefused)
{
    // A triangle right of the axis and its mirror image, meeting at point 0.
    auto diamond = std::make_unique<SimpleSolid>();
    diamond->mirrored = 1;
    diamond->AddMirroredPoint(Point3{0, 0, 0});  // 0
    diamond->AddMirroredPoint(Point3{1, 1, 0});  // 1, twin 2
    diamond->AddMirroredPoint(Point3{1, -1, 0}); // 3, twin 4
    const int right = AddFace(*diamond, {0, 1, 3});
    const int left = AddFace(*diamond, {0, 4, 2});
    diamond->SetMirrorFacePair(right, left);
    diamond->SelectFace(right);
    ASSERT_EQ(Problems(*diamond), 0);
    const auto before = diamond->Clone();

    FakeDragComponent component(std::move(diamond));
    MeshDrag drag(&SimpleSolid::ExtrudeConnectedFaces);
    EXPECT_EQ(drag.Start({&component}), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Mirrored meshes can't extrude connected faces with only one common point");
    EXPECT_EQ(Boxes()[0].caption, NoticeCaption());
    EXPECT_EQ(component.Shown(), component.own.get());
    EXPECT_EQ(DescribeMeshDifference(*component.own, *before), "");

    MeshEditMap record;
    EXPECT_FALSE(component.own->ExtrudeConnectedFaces(record));
    EXPECT_EQ(record.mesh, nullptr);
    EXPECT_EQ(record.movedCount, 0);
}

TEST_F(ExtrudeConnected, MirroredRegionsKeepTheirTwins)
{
    auto mirrored = MakeMirroredMesh();
    mirrored->SelectAllFaces();
    auto mesh = DragAndCommit(std::move(mirrored), &SimpleSolid::ExtrudeConnectedFaces, {1.0f});
    // Axis point 3 has only interior edges and goes; every old point has one
    // new point, twins for twins, on the axis for the axis.
    EXPECT_EQ(mesh->pointCount, 8 - 1 + 8);
    for (int p = 7; p < mesh->pointCount; p++) {
        const Point3& at = mesh->points[p];
        EXPECT_EQ(mesh->IsOnMirrorAxis(p), at.x == 0);
        EXPECT_EQ(mesh->IsMirrorTwin(p), at.x < 0);
    }
    EXPECT_EQ(Selected(*mesh, 'f').size(), 3u);
    EXPECT_EQ(Problems(*mesh), 0);

    // One side selected stands for both.
    auto bothSides = MakeMirroredMesh();
    bothSides->SelectFace(0);
    auto oneSide = MakeMirroredMesh();
    oneSide->faces[0].flags |= FACE_SELECTED;
    auto fromBoth = DragAndCommit(std::move(bothSides), &SimpleSolid::ExtrudeConnectedFaces, {1.0f});
    auto fromOne = DragAndCommit(std::move(oneSide), &SimpleSolid::ExtrudeConnectedFaces, {1.0f});
    EXPECT_EQ(DescribeMeshDifference(*fromOne, *fromBoth), "");
    EXPECT_EQ(Problems(*fromOne), 0);
}

} // namespace
