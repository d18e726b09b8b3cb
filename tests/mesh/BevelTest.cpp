// Bevel: edges, the border edges of selected faces and single points, the
// patches where new points meet, points kept for loose edges, the two notices
// and mirrored meshes.
#include "support/DragShapeFixtures.h"
#include "support/MeshFixtures.h"

namespace {

class BevelTest : public MeshTest {
protected:
    // The mesh's selection bevelled by the amount and committed, after the
    // drag started (moving `moved` points, when given) and with the result
    // passing the consistency check; null when the drag did not start.
    std::unique_ptr<SimpleSolid> Bevelled(std::unique_ptr<SimpleSolid> mesh, float amount, int moved = -1)
    {
        DragShapeRun run(std::move(mesh), &SimpleSolid::Bevel);
        if (!run.started) {
            ADD_FAILURE() << "the bevel did not start";
            return nullptr;
        }
        if (moved >= 0) {
            EXPECT_EQ(run.Record().movedCount, moved);
        }
        run.Apply(amount);
        auto result = run.Commit();
        EXPECT_EQ(Problems(*result), 0);
        return result;
    }
};

// Every face of a convex solid around the origin faces away from it.
void ExpectFacingOut(SimpleSolid& mesh)
{
    const std::vector<Point3> centroids = mesh.ComputeFaceCentroids();
    for (int f = 0; f < mesh.faceCount; f++) {
        Point3 n;
        ASSERT_TRUE(mesh.GetFaceNormal(f, n));
        EXPECT_GT(Dot(n, centroids[f]), 0.0f) << "face " << f;
    }
}

TEST_F(BevelTest, OneCubeEdge)
{
    auto cube = MakeCube();
    cube->SelectEdge(cube->FindEdge(2, 6), false); // between the right and top faces
    DragShapeRun run(std::move(cube), &SimpleSolid::Bevel);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Record().movedCount, 4);
    EXPECT_EQ(run.Record().lowerLimit, -99999.8984375f);
    // The new points start a tenth of the way along their edges...
    SimpleSolid& working = run.Working();
    EXPECT_EQ(working.pointCount, 10);
    EXPECT_EQ(working.faceCount, 7);
    EXPECT_EQ(Problems(working), 0);
    EXPECT_GE(FindPointAt(working, {1, 0.8f, -1}), 0);
    // ...and stop at the limit however far the pointer goes.
    run.Apply(200000.0f);
    EXPECT_EQ(run.Record().amount, 99999.8984375f);
    EXPECT_EQ(working.points[run.Record().movedPoints[0]],
              run.Record().basePositions[0] + run.Record().directions[0] * 99999.8984375f);
    run.Apply(5.0f);

    auto mesh = run.Commit();
    EXPECT_EQ(Problems(*mesh), 0);
    EXPECT_EQ(mesh->pointCount, 10);
    EXPECT_EQ(mesh->faceCount, 7);
    for (Point3 p : {Point3{1, 0, -1}, Point3{0, 1, -1}, Point3{1, 0, 1}, Point3{0, 1, 1}})
        EXPECT_GE(FindPointAt(*mesh, p), 0);
    EXPECT_EQ(FindPointAt(*mesh, {1, 1, -1}), -1);
    EXPECT_EQ(FindPointAt(*mesh, {1, 1, 1}), -1);
    int pentagons = 0;
    for (int f = 0; f < mesh->faceCount; f++) pentagons += mesh->faces[f].edgeCount == 5 ? 1 : 0;
    EXPECT_EQ(pentagons, 2); // the back and front faces lost a corner to two
    EXPECT_EQ(CountSelectedFaces(*mesh), 1);
    EXPECT_EQ(CountSelectedEdges(*mesh), 0);
    EXPECT_EQ(CountEdgesWithUses(*mesh, 2), mesh->edgeCount - 1);
    EXPECT_EQ(CountDisagreeingEdges(*mesh), 0);
    ExpectFacingOut(*mesh);
}

TEST_F(BevelTest, SelectedFaceAndSelectedCorner)
{
    // The top face: its four edges are bevelled, the face shrinks onto four
    // inner points and four quads slope down to the side faces.
    auto cube = MakeCube();
    cube->SelectFace(4);
    auto bevelled = Bevelled(std::move(cube), 2.0f, 8);
    ASSERT_NE(bevelled, nullptr);
    EXPECT_EQ(bevelled->pointCount, 12);
    EXPECT_EQ(bevelled->faceCount, 10);
    EXPECT_EQ(CountSelectedFaces(*bevelled), 4);
    EXPECT_GE(FindPointAt(*bevelled, {0.6f, 1, -0.6f}), 0); // inner point
    EXPECT_GE(FindPointAt(*bevelled, {1, 0.6f, -1}), 0);    // down the vertical edge
    EXPECT_EQ(CountDisagreeingEdges(*bevelled), 0);
    ExpectFacingOut(*bevelled);

    // One corner point: cut off by a triangle through its three edges.
    auto other = MakeCube();
    other->SelectPoint(6);
    auto cut = Bevelled(std::move(other), 5.0f);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->pointCount, 10);
    EXPECT_EQ(cut->faceCount, 7);
    ASSERT_EQ(CountSelectedFaces(*cut), 1);
    for (int f = 0; f < cut->faceCount; f++) {
        if (cut->faces[f].flags & FACE_SELECTED) {
            EXPECT_EQ(cut->faces[f].edgeCount, 3);
        }
    }
    for (Point3 p : {Point3{0, 1, 1}, Point3{1, 0, 1}, Point3{1, 1, 0}}) EXPECT_GE(FindPointAt(*cut, p), 0);
    ExpectFacingOut(*cut);
}

TEST_F(BevelTest, CornerPatchWhereThreeBevelEdgesMeet)
{
    auto cube = MakeCube();
    for (auto [a, b] : {std::pair{2, 6}, {5, 6}, {6, 7}}) cube->SelectEdge(cube->FindEdge(a, b), false);
    auto mesh = Bevelled(std::move(cube), 3.0f);
    ASSERT_NE(mesh, nullptr);
    // 6 faces, 3 quads, 1 triangle at the corner; 4 points kept, 6 edge points, 3 inner points.
    EXPECT_EQ(mesh->faceCount, 10);
    EXPECT_EQ(mesh->pointCount, 13);
    EXPECT_EQ(CountSelectedFaces(*mesh), 4);
    EXPECT_EQ(CountEdgesWithUses(*mesh, 2), mesh->edgeCount - 1);
    EXPECT_EQ(CountDisagreeingEdges(*mesh), 0);
    ExpectFacingOut(*mesh);
}

TEST_F(BevelTest, OpenSurfaceKeepsItsOrientation)
{
    // An edge from the border into a grid: the faces beside it are rebuilt
    // next to border edges they share with nothing else.
    auto grid = MakeGrid(4, 3);
    grid->SelectEdge(grid->FindEdge(1, 6), false);
    auto mesh = Bevelled(std::move(grid), 2.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(CountDisagreeingEdges(*mesh), 0);
    for (int f = 0; f < mesh->faceCount; f++) {
        Point3 n;
        ASSERT_TRUE(mesh->GetFaceNormal(f, n));
        EXPECT_NEAR(n.z, 1.0f, 1e-5f) << "face " << f;
    }
}

TEST_F(BevelTest, PointOnALooseEdgeStaysAndTheSurfaceStaysClosed)
{
    auto cube = MakeCube();
    const int tip = cube->AddPoint({2, 2, 2});
    cube->AddEdge(6, tip);
    cube->SelectEdge(cube->FindEdge(2, 6), false);
    auto mesh = Bevelled(std::move(cube), 5.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->faceCount, 7);
    EXPECT_EQ(mesh->pointCount, 12);
    const int kept = FindPointAt(*mesh, {1, 1, 1});
    ASSERT_GE(kept, 0);
    std::vector<int32_t> edgesAtKept;
    mesh->GetEdgesOfPoint(kept, edgesAtKept);
    EXPECT_EQ(edgesAtKept.size(), 1u); // only the loose edge
    EXPECT_EQ(CountEdgesWithUses(*mesh, 0), 1);
    EXPECT_EQ(CountEdgesWithUses(*mesh, 1), 0);
    EXPECT_EQ(CountDisagreeingEdges(*mesh), 0);
}

TEST_F(BevelTest, NoticesAndNothingToDo)
{
    // A fin on the cube's edge (2, 6) gives that edge three faces.
    auto crowded = MakeCube();
    const int fin = crowded->AddPoint({2, 2, 0});
    AddFace(*crowded, {2, 6, fin});
    crowded->SelectEdge(crowded->FindEdge(1, 2), false);
    auto before = crowded->Clone();
    MeshEditMap record;
    EXPECT_FALSE(crowded->Bevel(record));
    EXPECT_EQ(record.mesh, nullptr);
    EXPECT_EQ(record.movedCount, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "Cannot bevel edges with more than two faces (violet edges)\n\nor edges adjacent to them");
    EXPECT_EQ(Boxes()[0].caption, "Just so you'd know...");
    EXPECT_EQ(DescribeCancelDifference(*before, *crowded), "");

    // Nothing selected, or only what cannot be bevelled: a border edge and a border point.
    auto grid = MakeGrid(2, 2);
    grid->SelectEdge(grid->FindEdge(0, 1), false);
    grid->SelectPoint(2);
    DragShapeRun nothing(std::move(grid), &SimpleSolid::Bevel);
    EXPECT_FALSE(nothing.started);
    DragShapeRun unselected(MakeCube(), &SimpleSolid::Bevel);
    EXPECT_FALSE(unselected.started);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(BevelTest, MirroredAxisEdge)
{
    // The axis edge (0, 3) between the two quads of the mirrored fixture.
    auto mesh = MakeMirroredMesh();
    mesh->SelectEdge(mesh->FindEdge(0, 3), false);
    auto result = Bevelled(std::move(mesh), 5.0f, 4);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->pointCount, 10);
    ASSERT_EQ(result->faceCount, 4);
    const int right = FindPointAt(*result, {0.5f, 0, 0}), left = FindPointAt(*result, {-0.5f, 0, 0});
    ASSERT_GE(right, 0);
    ASSERT_GE(left, 0);
    EXPECT_EQ(result->mirrorPoints[right], left);
    EXPECT_TRUE(result->IsMirrorTwin(left));
    EXPECT_FALSE(result->IsMirrorTwin(right));
    // The quad across the axis is its own mirror image.
    for (int f = 0; f < result->faceCount; f++) {
        if (result->faces[f].flags & FACE_SELECTED) {
            EXPECT_EQ(result->FaceMirror(f), f);
        }
    }
    EXPECT_EQ(CountSelectedFaces(*result), 1);
}

TEST_F(BevelTest, MirroredFacesSharingOnlyAnAxisPointAreRefused)
{
    // A fan of three triangles on each side around axis point 0; the middle
    // triangle of each side is selected, so both are bevelled at point 0.
    auto fan = std::make_unique<SimpleSolid>();
    fan->mirrored = 1;
    fan->AddMirroredPoint({0, 0, 0});
    int outer[4];
    for (int i = 0; i < 4; i++) outer[i] = fan->AddMirroredPoint({1, float(i) - 1.5f, 0});
    std::vector<int32_t> faces;
    for (int i = 0; i < 3; i++) {
        faces.push_back(AddFace(*fan, {0, outer[i], outer[i + 1]}));
        faces.push_back(AddFace(*fan, {0, outer[i + 1] + 1, outer[i] + 1}));
    }
    fan->PairMirrorFaces(faces.data(), static_cast<int>(faces.size()));
    ASSERT_EQ(Problems(*fan), 0);
    fan->SelectFace(2);
    MeshEditMap record;
    EXPECT_FALSE(fan->Bevel(record));
    EXPECT_EQ(record.mesh, nullptr);
    EXPECT_EQ(record.movedCount, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Mirrored meshes can't bevel faces with only one common point");
}

} // namespace
