// The drag hooks of mesh tools: the base hook leaves everything to the caller;
// the slide hook picks the edge that follows the pointer and turns the pointer
// offset into an amount.
#include "mesh/MeshEditMap.h"
#include "mesh/SSEditorCB.h"
#include "support/MeshFixtures.h"

#include <cmath>

namespace {

using SlideHook = MeshTest;

// What the slide operation leaves in the record and the hook for one point:
// the point (and its twin) as moved points without a direction, and one
// candidate per edge whose screen direction is the edge's x and y times 100.
void PrepareSlide(SSEditorCBSlide& hook, MeshEditMap& record, SimpleSolid& mesh, int point)
{
    hook.mesh = &mesh;
    hook.SetPoint(point);
    record.mesh = mesh.Clone();
    record.hook = &hook;
    record.AddMovedPoint(point, mesh.points[point], Point3{});
    const int twin = mesh.GetMirrorPoint(point);
    if (mesh.mirrored && twin >= 0 && twin != point) record.AddMovedPoint(twin, mesh.points[twin], Point3{-0.0f, 0, 0});
    for (int e = 1; e < mesh.edgeCount; e++) {
        if (mesh.edges[e].p != point && mesh.edges[e].q != point) continue;
        const int signedEdge = mesh.edges[e].p == point ? e : -e;
        int start = 0, end = 0;
        mesh.GetSignedEdgePoints(signedEdge, start, end);
        const Point3 d = mesh.points[end] - mesh.points[start];
        const int i = hook.AddCandidateEdge(signedEdge);
        hook.screenDirections[i] = IntPoint2{int(d.x * 100), int(d.y * 100)};
    }
    hook.AddCandidateEdge(0);
}

TEST_F(SlideHook, BaseHookLeavesTheAmountToTheCaller)
{
    SSEditorCB hook;
    MeshEditMap record;
    float amount = 3.0f;
    EXPECT_FALSE(hook.GetAmount(amount, 0, 0, 50, 50));
    EXPECT_EQ(amount, 3.0f);
    hook.ChooseDirection(record, 100, 0);
    hook.Finish(record, true);
}

TEST_F(SlideHook, PointAndCandidateListsGrow)
{
    SSEditorCBSlide hook;
    EXPECT_EQ(hook.pointCount, 0);
    EXPECT_EQ(hook.candidateCount, 0);
    EXPECT_FALSE(hook.directionChosen);
    hook.SetPoint(5);
    hook.SetPoint(7); // replaces the first entry
    EXPECT_EQ(hook.pointCount, 1);
    EXPECT_EQ(hook.pointCapacity, 8);
    EXPECT_EQ(hook.points[0], 7);
    for (int i = 0; i < 9; i++) EXPECT_EQ(hook.AddCandidateEdge(i - 4), i);
    EXPECT_EQ(hook.candidateCapacity, 8 * 3 / 2 + 8);
    EXPECT_EQ(hook.candidateEdges[8], 4);
    EXPECT_EQ(hook.screenDirections[8], (IntPoint2{0, 0}));
}

TEST_F(SlideHook, TheEdgeAlongThePointerWinsOnceTheMoveIsLongEnough)
{
    auto grid = MakeGrid(2, 2); // point 4 at (1, 1) has four edges
    SSEditorCBSlide hook;
    MeshEditMap record;
    PrepareSlide(hook, record, *grid, 4);
    float amount = 0.0f;
    EXPECT_FALSE(hook.GetAmount(amount, 0, 0, 25, 0));

    hook.ChooseDirection(record, 10, 0); // 100 < 101
    EXPECT_FALSE(hook.directionChosen);
    hook.ChooseDirection(record, 10, -3);
    ASSERT_TRUE(hook.directionChosen);
    EXPECT_EQ(hook.chosenDirection, (IntPoint2{100, 0}));
    EXPECT_EQ(record.directions[0], (Point3{1, 0, 0}));

    // Chosen once: later movements change nothing.
    hook.ChooseDirection(record, 0, -50);
    EXPECT_EQ(hook.chosenDirection, (IntPoint2{100, 0}));

    EXPECT_TRUE(hook.GetAmount(amount, 10, 20, 35, 20));
    EXPECT_EQ(amount, 250.0f);
    EXPECT_TRUE(hook.GetAmount(amount, 10, 20, -15, 90));
    EXPECT_EQ(amount, -250.0f);
    record.Apply(0.5f);
    EXPECT_EQ(record.mesh->points[4], (Point3{1.5f, 1, 0}));
}

TEST_F(SlideHook, ZeroScreenDirectionsNeverWinAndTiesGoToTheFirst)
{
    auto grid = MakeGrid(2, 2);
    SSEditorCBSlide hook;
    MeshEditMap record;
    PrepareSlide(hook, record, *grid, 4);
    // Every candidate points straight at the viewer but one, which points away
    // from the movement: it still wins.
    for (int i = 0; i < hook.candidateCount; i++) hook.screenDirections[i] = IntPoint2{};
    const int last = hook.candidateCount - 2;
    hook.screenDirections[last] = IntPoint2{0, 100};
    hook.ChooseDirection(record, 0, -20);
    ASSERT_TRUE(hook.directionChosen);
    EXPECT_EQ(hook.chosenDirection, (IntPoint2{0, 100}));

    SSEditorCBSlide tie;
    MeshEditMap other;
    PrepareSlide(tie, other, *grid, 4);
    for (int i = 0; i < tie.candidateCount - 1; i++) tie.screenDirections[i] = IntPoint2{100, 0};
    tie.ChooseDirection(other, 20, 0);
    int start = 0, end = 0;
    grid->GetSignedEdgePoints(tie.candidateEdges[0], start, end);
    EXPECT_EQ(other.directions[0], (grid->points[end] - grid->points[start]).Normalized());

    // Nothing to choose from.
    SSEditorCBSlide none;
    none.AddCandidateEdge(0);
    none.ChooseDirection(other, 50, 50);
    EXPECT_FALSE(none.directionChosen);
}

TEST_F(SlideHook, MirrorTwinSlidesTheMirroredWay)
{
    auto mesh = MakeMirroredMesh(); // M1 = 4 at (1, 1), twin 5
    SSEditorCBSlide hook;
    MeshEditMap record;
    PrepareSlide(hook, record, *mesh, 4);
    ASSERT_EQ(record.movedCount, 2);
    hook.ChooseDirection(record, -30, 0); // towards the axis point 3
    EXPECT_EQ(record.directions[0], (Point3{-1, 0, 0}));
    EXPECT_EQ(record.directions[1], (Point3{1, 0, 0}));
    record.Apply(0.25f);
    EXPECT_EQ(record.mesh->points[4].x, 0.75f);
    EXPECT_EQ(record.mesh->points[5].x, -0.75f);
    EXPECT_EQ(Problems(*record.mesh), 0);

    // An axis point stays on the axis and has no twin entry to steer.
    SSEditorCBSlide axis;
    MeshEditMap onAxis;
    PrepareSlide(axis, onAxis, *mesh, 3);
    ASSERT_EQ(onAxis.movedCount, 1);
    onAxis.AddMovedPoint(6, mesh->points[6], Point3{});
    axis.ChooseDirection(onAxis, 50, 0); // along the edge to M1: its x part is dropped
    ASSERT_TRUE(axis.directionChosen);
    EXPECT_EQ(onAxis.directions[0], (Point3{}));
    EXPECT_EQ(onAxis.directions[1], (Point3{}));
}

TEST_F(SlideHook, FinishSelectsTheSlidPointsAndClearsHighlights)
{
    auto mesh = MakeMirroredMesh();
    for (bool committed : {true, false}) {
        SSEditorCBSlide hook;
        MeshEditMap record;
        PrepareSlide(hook, record, *mesh, 4);
        record.mesh->SetPointHighlight(4, true);
        record.mesh->SetPointHighlight(5, true);
        hook.Finish(record, committed);
        for (int i = 0; i < record.mesh->pointCount; i++) {
            EXPECT_FALSE(record.mesh->pointFlags[i] & SP_HIGHLIGHT) << i;
            EXPECT_EQ(record.mesh->IsPointSelected(i), i == 4 || i == 5) << i;
        }
    }
    // Without a mesh in the record there is nothing to do.
    SSEditorCBSlide hook;
    MeshEditMap empty;
    hook.SetPoint(0);
    hook.Finish(empty, true);
}

} // namespace
