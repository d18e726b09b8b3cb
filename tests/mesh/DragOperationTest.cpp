// The drag frame: records started per component, amounts applied while the
// pointer moves, commit and cancel; and every drag operation keeping every
// fixture consistent through commit and cancel.
#include "mesh/DragOperation.h"
#include "mesh/SSEditorCB.h"
#include "support/DragFixtures.h"
#include "support/MeshFixtures.h"

#include <string>
#include <vector>

namespace {

using DragFrame = MeshTest;

// A stand-in operation: one new point moving along +z from (5, 5, 5), face 0,
// edge 1 and point 0 marked for deletion.
bool MarkAndAddPoint(SimpleSolid& current, MeshEditMap& record)
{
    // Marks are cleared before cloning so that the clone carries just the ones set below; a commit
    // deletes whatever is marked.
    current.ClearMarks();
    SimpleSolid& mesh = StoreDragClone(current, record);
    // The point is shown at base + direction * 10, so at z = 15, until the first applied amount
    // replaces that initial offset.
    AddDragPoint(mesh, record, Point3{5, 5, 5}, Point3{0, 0, 1}, 10.0f);
    // These marks go on the clone in the record. The current mesh stays untouched, which is what
    // lets a cancel go back to it.
    mesh.SetFaceMark(0, true);
    mesh.SetEdgeMark(1, true);
    mesh.SetPointMark(0, true);
    return true;
}

// Returns true with a new mesh but nothing to move.
bool NothingToMove(SimpleSolid& current, MeshEditMap& record)
{
    current.ClearMarks();
    StoreDragClone(current, record);
    return true;
}

// Returns false after leaving a mesh in the record.
bool GivesUp(SimpleSolid& current, MeshEditMap& record)
{
    StoreDragClone(current, record);
    return false;
}

// One logged hook call. For 'd' committed is a filler false, and for 'f' dx and dy are filler
// zeros; movedCount is the record's value at the moment of the call.
struct HookCall {
    char kind; // 'd' direction, 'f' finish
    int dx, dy;
    bool committed;
    int movedCount;
};

// Logs hook calls in order, over all records of a drag, and samples record state that is only
// visible during the call.
class RecordingHook : public SSEditorCB {
public:
    void ChooseDirection(MeshEditMap& record, int dx, int dy) override
    {
        calls.push_back({'d', dx, dy, false, record.movedCount});
        amountBeforeApply = record.amount;
    }
    void Finish(MeshEditMap& record, bool committed) override
    {
        calls.push_back({'f', 0, 0, committed, record.movedCount});
        meshAtFinish = record.mesh != nullptr;
    }
    std::vector<HookCall> calls;
    // Starts at -1, a value the tests can tell from the record's initial amount of 0, so a hook
    // that was not called shows up.
    float amountBeforeApply = -1.0f;
    bool meshAtFinish = false;
};

TEST_F(DragFrame, StartKeepsTheCurrentMeshAndShowsTheNewOne)
{
    FakeDragComponent a(MakeCube()), b(MakeCube()), locked(MakeCube()), refusing(MakeGrid(1, 1));
    locked.editable = false;
    const auto before = a.own->Clone();

    int calls = 0;
    MeshDrag drag([&calls](SimpleSolid& mesh, MeshEditMap& record) {
        calls++;
        // The face count picks the outcome: the six-faced cubes start, while the 1 by 1 grid is
        // given up.
        return mesh.faceCount == 6 ? MarkAndAddPoint(mesh, record) : GivesUp(mesh, record);
    });
    // Null, locked and refusing entries are skipped without stopping the rest, so b still gets the
    // second record.
    EXPECT_EQ(drag.Start({&a, nullptr, &locked, &b, &refusing}), 2);
    EXPECT_EQ(calls, 3); // not for the component without an editable mesh
    ASSERT_EQ(drag.GetRecordCount(), 2);
    EXPECT_EQ(drag.GetComponent(0), &a);
    EXPECT_EQ(drag.GetComponent(1), &b);
    // The shown mesh belongs to the record, while the component keeps its own mesh unchanged
    // beside it.
    EXPECT_EQ(a.Shown(), drag.GetRecord(0)->mesh.get());
    EXPECT_EQ(refusing.shown, nullptr);
    EXPECT_EQ(DescribeMeshDifference(*a.own, *before), "");

    // The new point waits at its initial offset; a first amount of 0 changes nothing.
    SimpleSolid& shown = *a.Shown();
    EXPECT_EQ(shown.points[8], (Point3{5, 5, 15}));
    // Step compares with the last amount, which begins at 0, so this call returns false. The point
    // stays at 5 + 10 = 15 instead of dropping to its base, and nothing is rebuilt.
    EXPECT_FALSE(drag.Step(0.0f));
    EXPECT_EQ(shown.points[8], (Point3{5, 5, 15}));
    EXPECT_EQ(a.rebuilds, 0);
    EXPECT_EQ(drag.Start({&a}), 0); // one start per drag
    drag.Cancel();
}

TEST_F(DragFrame, StepsApplyChangedAmountsWithinTheLimits)
{
    FakeDragComponent a(MakeCube());
    RecordingHook hook;
    MeshDrag drag(&MarkAndAddPoint, 1, &hook);
    ASSERT_EQ(drag.Start({&a}), 1);
    MeshEditMap& record = *drag.GetRecord(0);
    EXPECT_EQ(record.modeFlag, 1);
    EXPECT_EQ(record.hook, &hook);

    EXPECT_TRUE(drag.Step(2.5f, 3, -4));
    // Amounts are measured from the base position, not added up: 5 + 2.5 = 7.5, with the initial
    // offset of 10 gone.
    EXPECT_EQ(a.Shown()->points[8], (Point3{5, 5, 7.5f}));
    EXPECT_EQ(hook.amountBeforeApply, 0.0f); // the hook hears of the move before it is applied
    // An unchanged amount ends the step early, so neither the hook nor a rebuild follows, and the
    // pointer offsets 9, 9 are not logged.
    EXPECT_FALSE(drag.Step(2.5f, 9, 9));
    EXPECT_EQ(a.rebuilds, 1);
    ASSERT_EQ(hook.calls.size(), 1u);
    EXPECT_EQ(hook.calls[0].dx, 3);
    EXPECT_EQ(hook.calls[0].dy, -4);

    // The record's amount is held at the upper limit, while the drag remembers the requested
    // 200000 as its last amount.
    EXPECT_TRUE(drag.Step(200000.0f));
    EXPECT_EQ(record.amount, 99999.8984375f);
    EXPECT_EQ(a.Shown()->points[8].z, 5 + 99999.8984375f);
    EXPECT_EQ(drag.GetLastAmount(), 200000.0f);

    record.scale = 2.0f;
    record.lowerLimit = 0.0f;
    // The scaled amount, -3 * 2 = -6, is raised to the lower limit 0, which puts the point exactly
    // on its base.
    EXPECT_TRUE(drag.Step(-3.0f));
    EXPECT_EQ(record.amount, 0.0f);
    EXPECT_EQ(a.Shown()->points[8], (Point3{5, 5, 5}));
    drag.Cancel();
}

TEST_F(DragFrame, CommitDeletesTheMarksAndRecordsTheUndo)
{
    for (bool withUndo : {true, false}) {
        SCOPED_TRACE(withUndo ? "undo" : "no undo");
        FakeDragComponent a(MakeCube());
        const auto before = a.own->Clone();
        // Kept for comparing addresses: the undo entry must be the very mesh the component owned
        // before, not a copy of it.
        SimpleSolid* previous = a.own.get();
        RecordingHook hook;
        MeshDrag drag(&MarkAndAddPoint, 0, &hook);
        ASSERT_EQ(drag.Start({&a}), 1);
        drag.Step(1.0f);
        drag.Commit(withUndo);
        EXPECT_TRUE(drag.IsFinished());
        EXPECT_EQ(drag.GetRecordCount(), 0);

        // Point 0 took its three edges and faces 0, 3 and 5 along; edge 1 (0-1)
        // was among them. The new point is left alone at (5, 5, 6).
        SimpleSolid& mesh = *a.own;
        // Counts after the commit: 8 + 1 - 1 = 8 points, 6 - 3 = 3 faces, and 12 edges plus the
        // unused slot 0 minus 3 = 10. Deleting point 0 moves the new point from index 8 to 7.
        EXPECT_EQ(a.shown, nullptr);
        EXPECT_EQ(mesh.pointCount, 8);
        EXPECT_EQ(mesh.points[7], (Point3{5, 5, 6}));
        EXPECT_EQ(mesh.faceCount, 3);
        EXPECT_EQ(mesh.edgeCount, 10);
        // The bounds are recomputed at commit and take in the loose new point. The minimum stays
        // at -1 because other corners still reach it on each axis.
        EXPECT_EQ(mesh.boundsMax, (Point3{5, 5, 6}));
        EXPECT_EQ(mesh.boundsMin, (Point3{-1, -1, -1}));
        for (int f = 0; f < mesh.faceCount; f++) EXPECT_TRUE(mesh.faces[f].flags & FACE_HAS_NORMALS);
        EXPECT_EQ(mesh.ClearMarks(), 0);
        EXPECT_EQ(Problems(mesh), 0);

        // One call for the step and one for the finish.
        ASSERT_EQ(hook.calls.size(), 2u);
        EXPECT_EQ(hook.calls[1].kind, 'f');
        EXPECT_TRUE(hook.calls[1].committed);
        EXPECT_TRUE(hook.meshAtFinish); // told before the mesh leaves the record

        ASSERT_EQ(a.undo.size(), withUndo ? 1u : 0u);
        if (withUndo) {
            EXPECT_EQ(a.undo[0].get(), previous);
            EXPECT_EQ(DescribeMeshDifference(*a.undo[0], *before), "");
        }
    }
}

TEST_F(DragFrame, CancelRestoresEveryArray)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        SCOPED_TRACE(fixture.name);
        FakeDragComponent a(fixture.make());
        // Normals and a selection are set before the snapshot, so the comparison after the cancel
        // covers them too.
        a.own->ComputeNormals();
        a.own->SelectFace(0);
        const auto before = a.own->Clone();
        RecordingHook hook;
        {
            MeshDrag drag(&MarkAndAddPoint, 0, &hook);
            ASSERT_EQ(drag.Start({&a}), 1);
            drag.Step(4.0f);
            drag.Cancel();
            EXPECT_EQ(a.Shown(), a.own.get());
            drag.Cancel(); // once only
        }
        EXPECT_EQ(DescribeMeshDifference(*a.own, *before), "");
        EXPECT_EQ(Problems(*a.own), 0);
        EXPECT_TRUE(a.undo.empty());
        // Still one direction call and one finish, although Cancel ran twice and the drag was then
        // destroyed.
        ASSERT_EQ(hook.calls.size(), 2u);
        EXPECT_FALSE(hook.calls[1].committed);
    }
}

TEST_F(DragFrame, ADragLeftUnfinishedIsCancelled)
{
    FakeDragComponent a(MakeCube());
    {
        // The inner block destroys the drag while the component is still alive, so the cancel on
        // destruction can hand the component its own mesh back.
        MeshDrag drag(&MarkAndAddPoint);
        drag.Start({&a});
        drag.Step(3.0f);
    }
    EXPECT_EQ(a.shown, nullptr);
    EXPECT_EQ(a.own->pointCount, 8);
}

// A record without moved points still holds the mesh its component shows; the
// commit and the cancel must hand that component a mesh that lives on.
TEST_F(DragFrame, RecordsWithoutMovedPointsEndLikeTheOthers)
{
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "cancel");
        FakeDragComponent a(MakeCube()), b(MakeCube());
        // Moves corner 0 out from -1 to -2. The lambda below reads this to tell b from a, and the
        // checks at the end use it to see that b kept its own shape.
        b.own->points[0] = Point3{-2, -2, -2};
        RecordingHook hook;
        MeshDrag drag([](SimpleSolid& mesh, MeshEditMap& record) {
            return mesh.points[0].x == -2 ? NothingToMove(mesh, record) : MarkAndAddPoint(mesh, record);
        }, 0, &hook);
        ASSERT_EQ(drag.Start({&a, &b}), 2);
        EXPECT_EQ(drag.GetRecord(1)->movedCount, 0);
        EXPECT_EQ(b.Shown(), drag.GetRecord(1)->mesh.get());
        // True because a has a point to move. Component b has none, so it is not rebuilt.
        EXPECT_TRUE(drag.Step(2.0f));
        EXPECT_EQ(b.rebuilds, 0);
        if (commit)
            drag.Commit();
        else
            drag.Cancel();

        EXPECT_EQ(b.shown, nullptr);
        EXPECT_EQ(b.Shown()->pointCount, 8); // reads the mesh the component is left with
        EXPECT_EQ(b.Shown()->points[0], (Point3{-2, -2, -2}));
        // A commit records an undo entry even for a mesh in which nothing moved.
        EXPECT_EQ(b.undo.size(), commit ? 1u : 0u);
        EXPECT_EQ(Problems(*b.Shown()), 0);
        // Both records heard the end, the one without moved points too.
        int finishes = 0;
        for (const HookCall& call : hook.calls) finishes += call.kind == 'f' && call.committed == commit;
        EXPECT_EQ(finishes, 2);
    }
}

TEST_F(DragFrame, ASubdivisionCageDropsMarkedFacesAndEdgesAtOnce)
{
    // The second argument makes the component a subdivision cage. For such a component Start
    // itself removes marked faces and edges, instead of leaving them to the commit.
    FakeDragComponent cage(MakeCube(), true);
    MeshDrag drag(&MarkAndAddPoint);
    ASSERT_EQ(drag.Start({&cage}), 1);
    const SimpleSolid& shown = *cage.Shown();
    // From the cube's 6 faces, 13 edge slots and 8 points: 6 - 2 = 4, 13 - 1 = 12, and 8 + 1 new
    // point = 9. Point 0 then goes at the commit, which brings the points back to 8.
    EXPECT_EQ(shown.faceCount, 4);     // face 0, and face 5 on edge 1
    EXPECT_EQ(shown.edgeCount, 12);    // edge 1 gone
    EXPECT_EQ(shown.pointCount, 9);    // the marked point waits for the commit
    EXPECT_TRUE(shown.IsPointMarked(0));
    drag.Step(1.0f);
    EXPECT_EQ(shown.points[8], (Point3{5, 5, 6}));
    drag.Commit();
    EXPECT_EQ(cage.own->pointCount, 8);
    EXPECT_EQ(Problems(*cage.own), 0);
}

TEST_F(DragFrame, TheSlideHookOfAComponentsMeshGetsItsWorldMatrix)
{
    FakeDragComponent a(MakeCube()), b(MakeCube());
    // Different translations show whose matrix the hook received.
    a.world.At(3, 0) = 7.0f;
    b.world.At(3, 0) = 9.0f;
    SSEditorCBSlide hook;
    // The hook is matched by the component's own mesh, not by the clone that is shown during the
    // drag.
    hook.mesh = b.own.get();
    MeshDrag drag(&NothingToMove, 0, &hook);
    drag.Start({&a, &b});
    EXPECT_EQ(hook.worldMatrix.At(3, 0), 9.0f);
    drag.Cancel();
}

TEST_F(DragFrame, HelpersBuildMovedPointsAndTheirTwins)
{
    auto mesh = MakeMirroredMesh();
    MeshEditMap record;
    SimpleSolid& copy = StoreDragClone(*mesh, record);
    EXPECT_EQ(record.mesh.get(), &copy);
    const int p = AddDragPoint(copy, record, Point3{1, 2, 3}, Point3{1, 0, 1}, 10.0f);
    // The twin is given the same base and direction as its partner, and the helper negates x in
    // both: -1 + -1 * 10 = -11.
    const int t = AddDragTwin(copy, record, p, Point3{1, 2, 3}, Point3{1, 0, 1}, 10.0f);
    EXPECT_EQ(copy.points[p], (Point3{11, 2, 13}));
    EXPECT_EQ(copy.points[t], (Point3{-11, 2, 13}));
    EXPECT_EQ(copy.GetMirrorPoint(p), t);
    // The class is 1 on the original side, -1 for a twin and 0 for a point on the axis.
    EXPECT_EQ(MirrorCornerClass(copy, p), 1);
    EXPECT_EQ(MirrorCornerClass(copy, t), -1);
    EXPECT_EQ(MirrorCornerClass(copy, 0), 0);
    ASSERT_EQ(record.movedCount, 2);
    EXPECT_EQ(record.basePositions[1], (Point3{-1, 2, 3}));
    EXPECT_EQ(record.directions[1], (Point3{-1, 0, 1}));
    EXPECT_EQ(Problems(copy), 0);

    mesh->SelectFace(1);
    // Clearing the flag directly leaves face 1 alone selected, so face 0 can count as selected
    // only by way of its mirror.
    mesh->faces[0].flags &= ~FACE_SELECTED;
    EXPECT_TRUE(IsDragFaceSelected(*mesh, 0)); // through its mirror face
    EXPECT_FALSE(IsDragFaceSelected(*mesh, 2));

    // Returns false, so an operation can report the message and give up in one return statement.
    // It also empties the record, and copy, which refers to the record's mesh, is not used past
    // this point.
    EXPECT_FALSE(AbandonDrag(record, "No way"));
    EXPECT_EQ(record.mesh, nullptr);
    EXPECT_EQ(record.movedCount, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "No way");
}

// ---- Every drag operation over every fixture ----

struct DragCase {
    const char* name;
    MeshDragOperation operation;
    uint8_t modeFlag = 0;
};

// The two inset rows run the same method and differ only in modeFlag, which MeshDrag passes on
// through the record.
std::vector<DragCase> FaceOperations()
{
    return {
        {"extrude", &SimpleSolid::ExtrudeFaces},
        {"inset to the miters", &SimpleSolid::InsetFaces, 0},
        {"inset to the centre", &SimpleSolid::InsetFaces, 1},
        {"peak", &SimpleSolid::PeakFaces},
        {"move along normals", &SimpleSolid::MoveFacesAlongNormals},
        {"extrude connected", &SimpleSolid::ExtrudeConnectedFaces},
    };
}

// The selector is a plain function pointer, so the lambdas in the table must not capture anything.
struct Selection {
    const char* name;
    void (*select)(SimpleSolid&);
};

const Selection kSelections[] = {
    {"all faces", [](SimpleSolid& m) { m.SelectAllFaces(); }},
    {"first face", [](SimpleSolid& m) { m.SelectFace(0); }},
    {"last face", [](SimpleSolid& m) { m.SelectFace(m.faceCount - 1); }},
};

TEST_F(DragFrame, EveryOperationKeepsEveryFixtureConsistent)
{
    for (const DragCase& op : FaceOperations())
        for (const MeshFixture& fixture : AllMeshFixtures())
            for (const Selection& selection : kSelections)
                for (bool commit : {true, false}) {
                    SCOPED_TRACE(std::string(op.name) + ", " + fixture.name + ", " + selection.name +
                                 (commit ? ", commit" : ", cancel"));
                    FakeDragComponent component(fixture.make());
                    component.own->ComputeNormals();
                    selection.select(*component.own);
                    const auto before = component.own->Clone();

                    MeshDrag drag(op.operation, op.modeFlag);
                    // Not starting is accepted here, since some selections leave an operation
                    // nothing to do. Such combinations skip every check below.
                    if (drag.Start({&component}) == 0) continue; // faces sharing points: nothing to move
                    // The new mesh finds the edges it adds through its lookup
                    // lists, not by scanning: a large mesh starts in linear time.
                    EXPECT_TRUE(component.Shown()->HasEdgeLookup());
                    // Each step replaces the previous amount, so the drag ends at -0.25, not at
                    // 0.25. The change of sign takes the points through their base to the other
                    // side.
                    drag.Step(0.5f);
                    drag.Step(-0.25f);
                    if (!commit) {
                        drag.Cancel();
                        EXPECT_EQ(DescribeMeshDifference(*component.own, *before), "");
                        EXPECT_EQ(Problems(*component.own), 0);
                        continue;
                    }
                    drag.Commit();
                    SimpleSolid& mesh = *component.own;
                    EXPECT_EQ(Problems(mesh), 0);
                    EXPECT_EQ(mesh.ClearMarks(), 0);
                }
    // Checked once after all combinations: none of them, including those that did not start, may
    // have raised a message.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DragFrame, WithNothingSelectedNoOperationStarts)
{
    for (const DragCase& op : FaceOperations())
        for (const MeshFixture& fixture : AllMeshFixtures()) {
            SCOPED_TRACE(std::string(op.name) + ", " + fixture.name);
            FakeDragComponent component(fixture.make());
            // Points and edges are selected without selecting faces through SelectFace. The
            // operations work on selected faces, so each must refuse and leave the component
            // showing its own, unchanged mesh.
            component.own->SelectAllPoints();
            component.own->SelectAllEdges();
            const auto before = component.own->Clone();
            MeshDrag drag(op.operation, op.modeFlag);
            EXPECT_EQ(drag.Start({&component}), 0);
            EXPECT_EQ(component.Shown(), component.own.get());
            EXPECT_EQ(DescribeMeshDifference(*component.own, *before), "");
        }
}

} // namespace
