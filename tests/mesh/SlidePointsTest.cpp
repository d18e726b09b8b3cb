// Sliding points: the moved points and the screen directions handed to the
// slide hook, and a whole slide through the drag frame.
#include "draw/ViewProjection.h"
#include "mesh/DragOperation.h"
#include "mesh/SSEditorCB.h"
#include "support/DragFixtures.h"
#include "support/MeshFixtures.h"

#include <cmath>
#include <vector>

namespace {

using SlidePoints = MeshTest;

// These tests slide one point of a mesh, either through SlidePoints directly with a MeshEditMap or
// through a whole MeshDrag on a fake component. The hook needs its mesh and its point before the
// slide starts. The slide then writes the candidate edges with their screen directions into the
// hook and the moved points into the record. A later pointer move picks one of the candidates, and
// the points travel along it on a working copy that Commit takes over and Cancel drops. Candidate
// pairs one edge number with its direction so that whole lists can be compared.
struct Candidate {
    int edge;
    IntPoint2 direction;
    bool operator==(const Candidate&) const = default;
};

std::vector<Candidate> Candidates(const SSEditorCBSlide& hook)
{
    std::vector<Candidate> list;
    // Only the first candidateCount entries belong to the current slide, so the arrays are not
    // compared as a whole.
    for (int i = 0; i < hook.candidateCount; i++) list.push_back({hook.candidateEdges[i], hook.screenDirections[i]});
    return list;
}

TEST_F(SlidePoints, APointOfAGridSlidesAlongTheEdgeThePointerFollows)
{
    FakeDragComponent component(MakeGrid(2, 2));
    const auto before = component.own->Clone();
    SSEditorCBSlide hook;
    hook.mesh = component.own.get();
    hook.SetPoint(4); // (1, 1): edges 2 from 3, 3 from 1, 5 to 5, 10 to 7
    MeshDrag drag(&SimpleSolid::SlidePoints, 0, &hook);
    ASSERT_EQ(drag.Start({&component}), 1);

    // A negative number means the edge is stored as ending at the point, so sliding along it runs
    // against its stored direction: edge 2 runs from 3 to 4 and is listed as -2. The closing zero
    // entry is included in candidateCount.
    const std::vector<Candidate> expected = {
        {-2, {-100, 0}}, {-3, {0, -100}}, {5, {100, 0}}, {10, {0, 100}}, {0, {0, 0}}};
    EXPECT_EQ(Candidates(hook), expected);
    const MeshEditMap& record = *drag.GetRecord(0);
    ASSERT_EQ(record.movedCount, 1);
    EXPECT_EQ(record.movedPoints[0], 4);
    // No edge is picked until the pointer moves, so the direction is still zero after the start.
    EXPECT_EQ(record.directions[0], Point3{});
    // The highlight goes on the shown copy only; the component's own mesh must stay equal to its
    // clone until the commit.
    EXPECT_TRUE(component.Shown()->pointFlags[4] & SP_HIGHLIGHT);
    EXPECT_EQ(DescribeMeshDifference(*component.own, *before), "");

    // A move to the right picks edge 5.
    drag.Step(0.25f, 30, 2);
    // Edge 5 leads from (1, 1) to (2, 1), so an amount of 0.25 gives x = 1 + 0.25.
    EXPECT_EQ(component.Shown()->points[4], (Point3{1.25f, 1, 0}));
    drag.Commit();
    const SimpleSolid& mesh = *component.own;
    EXPECT_EQ(mesh.points[4], (Point3{1.25f, 1, 0}));
    EXPECT_TRUE(mesh.IsPointSelected(4));
    EXPECT_FALSE(mesh.pointFlags[4] & SP_HIGHLIGHT);
    EXPECT_EQ(mesh.faceCount, 4);
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(SlidePoints, CancelLeavesNoHighlight)
{
    FakeDragComponent component(MakeGrid(2, 2));
    const auto before = component.own->Clone();
    SSEditorCBSlide hook;
    hook.mesh = component.own.get();
    hook.SetPoint(4);
    MeshDrag drag(&SimpleSolid::SlidePoints, 0, &hook);
    ASSERT_EQ(drag.Start({&component}), 1);
    // The step changes the shown copy first, so that the cancel has a real move to discard.
    drag.Step(0.5f, 0, 40);
    drag.Cancel();
    EXPECT_EQ(DescribeMeshDifference(*component.own, *before), "");
}

TEST_F(SlidePoints, NothingToSlide)
{
    auto grid = MakeGrid(1, 1);
    // This point belongs to the grid but to no edge, so it offers no direction to slide in.
    const int lonely = grid->AddPoint(Point3{5, 5, 5});
    auto other = MakeGrid(1, 1);
    struct Case {
        const char* name;
        SimpleSolid* hookMesh;
        int point;
        bool withHook;
    };
    const Case cases[] = {
        {"no hook", grid.get(), 0, false},
        {"another mesh's hook", other.get(), 0, true},
        {"a point without edges", grid.get(), lonely, true},
        {"no such point", grid.get(), 99, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SSEditorCBSlide hook;
        hook.mesh = c.hookMesh;
        hook.SetPoint(c.point);
        MeshEditMap record;
        record.hook = c.withHook ? &hook : nullptr;
        EXPECT_FALSE(grid->SlidePoints(record));
        // A refused slide must leave the record empty, without a working mesh.
        EXPECT_EQ(record.mesh, nullptr);
        EXPECT_EQ(record.movedCount, 0);
    }
}

TEST_F(SlidePoints, MirrorTwinsFollowAndAxisPointsStayAlone)
{
    auto mesh = MakeMirroredMesh();
    for (int point : {4, 3}) { // modelled (twin 5), on the axis
        SCOPED_TRACE(point);
        SSEditorCBSlide hook;
        hook.mesh = mesh.get();
        hook.SetPoint(point);
        MeshEditMap record;
        record.hook = &hook;
        ASSERT_TRUE(mesh->SlidePoints(record));
        // A point on the axis has no twin, so it is the only one moved.
        if (point == 3) {
            EXPECT_EQ(record.movedCount, 1);
            continue;
        }
        ASSERT_EQ(record.movedCount, 2);
        // The twin is entered after the modelled point, at the same index in each array of the
        // record.
        EXPECT_EQ(record.movedPoints[1], 5);
        EXPECT_EQ(record.basePositions[1], (Point3{-1, 1, 0}));
        // The direction is still zero here, and mirroring negates its x to -0. Comparing with 0
        // would not show that, hence the sign bit.
        EXPECT_TRUE(std::signbit(record.directions[1].x));
        EXPECT_TRUE(record.mesh->pointFlags[5] & SP_HIGHLIGHT);

        // Dragging up moves both sides up the edge towards point 6 and its twin.
        record.hook->ChooseDirection(record, 0, 40);
        record.Apply(0.5f);
        // The amount of 0.5 raises y from 1 to 1.5 on both sides, while x keeps its opposite
        // signs.
        EXPECT_EQ(record.mesh->points[4], (Point3{1, 1.5f, 0}));
        EXPECT_EQ(record.mesh->points[5], (Point3{-1, 1.5f, 0}));
        EXPECT_EQ(Problems(*record.mesh), 0);
    }
}

// A line of three points: 0 at the origin, 1 straight behind it, 2 to the right.
std::unique_ptr<SimpleSolid> MakeViewLine()
{
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->AddPoint(Point3{0, 0, 0});
    mesh->AddPoint(Point3{0, 0, -1});
    mesh->AddPoint(Point3{1, 0, 0});
    // Edge numbers begin at 1, so this is edge 1 and the next is edge 2. Both start at point 0,
    // which makes their candidate numbers positive.
    mesh->AddEdge(0, 1);
    mesh->AddEdge(0, 2);
    return mesh;
}

TEST_F(SlidePoints, ScreenDirectionsFollowTheViewAndTheWorldMatrix)
{
    auto mesh = MakeViewLine();
    struct Case {
        const char* name;
        bool perspective;
        float worldX;    // the component's offset along x
        float nearDistance;
        std::vector<Candidate> expected;
    };
    // With the offset of 1, point 0 lies at x = 1, depth 5 and point 1 at depth 6. The projected x
    // shrinks from 1/5 to 1/6, yet the expected direction is a full -100: its length does not
    // depend on how short the edge looks.
    const Case cases[] = {
        // Seen from the front, the edge into the screen has no direction.
        {"front", false, 0, 1, {{1, {0, 0}}, {2, {100, 0}}, {0, {0, 0}}}},
        // In perspective, off the axis, it runs towards the centre.
        {"perspective", true, 1, 1, {{1, {-100, 0}}, {2, {100, 0}}, {0, {0, 0}}}},
        // Both ends closer than the near distance: no entries, but an edge was found.
        {"too near", true, 0, 10, {{0, {0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewProjection view;
        view.perspective = c.perspective;
        view.nearDistance = c.nearDistance;
        view.modelView.At(3, 2) = -5.0f; // the mesh 5 units in front of the eye
        SSEditorCBSlide hook;
        hook.view = &view;
        hook.mesh = mesh.get();
        hook.worldMatrix.At(3, 0) = c.worldX;
        hook.SetPoint(0);
        MeshEditMap record;
        record.hook = &hook;
        // The slide succeeds even when the near distance leaves only the closing entry in the
        // list.
        EXPECT_TRUE(mesh->SlidePoints(record));
        EXPECT_EQ(Candidates(hook), c.expected);
    }
}

TEST_F(SlidePoints, EveryFixtureStaysConsistent)
{
    for (const MeshFixture& fixture : AllMeshFixtures())
        for (bool commit : {true, false}) {
            SCOPED_TRACE(fixture.name + (commit ? ", commit" : ", cancel"));
            FakeDragComponent component(fixture.make());
            // The normals are computed before the clone is taken, so both sides of the later
            // comparison include them.
            component.own->ComputeNormals();
            const auto before = component.own->Clone();
            SSEditorCBSlide hook;
            hook.mesh = component.own.get();
            hook.SetPoint(1);
            MeshDrag drag(&SimpleSolid::SlidePoints, 0, &hook);
            ASSERT_EQ(drag.Start({&component}), 1);
            drag.Step(0.5f, 20, 20);
            // The second step reverses both the amount and the pointer, so the drag has to cope
            // with a change of course before it ends.
            drag.Step(-0.5f, -20, -20);
            if (commit) {
                drag.Commit();
                EXPECT_EQ(component.own->ClearMarks(), 0);
            } else {
                drag.Cancel();
                EXPECT_EQ(DescribeMeshDifference(*component.own, *before), "");
            }
            EXPECT_EQ(Problems(*component.own), 0);
        }
}

} // namespace
