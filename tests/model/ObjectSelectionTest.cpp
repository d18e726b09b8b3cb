// The object's selection queries and the operations it hands to each of its
// top-level components.
#include "foundation/ProgramSwitches.h"
#include "model/UndoComRec.h"
#include "model/ProjectedView.h"
#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "foundation/LayerTable.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests build an Object out of mesh grids or plain shapes, set selection, lock, hidden or layer
// state, call one of the Object's selection-wide operations, and compare the count it returns and
// the state it leaves. The helpers add each new component to the shared object and return a raw
// pointer, so a test can go on changing it in place. Undo recording is off except inside Recorded,
// which wraps a single call in one step so that LastStepRecords and Undo can then be checked
// against that call alone.
class ObjectSelection : public ComponentTest {
protected:
    MeshCom* Grid(const Point3& origin = {})
    {
        auto* c = new MeshCom;
        // The grid has 9 points, 12 edges and 4 faces, the totals the rectangle test relies on;
        // release() gives up the unique_ptr's hold, so the mesh passes to the component.
        c->SetMesh(MakeGrid(2, 2).release());
        c->base.origin = origin;
        object.AddComponent(c);
        return c;
    }
    TestShape* Shape(int32_t kind, const Point3& origin = {})
    {
        // The size is a half extent: a cube at y = 1 stands exactly on y = 0, which the placement
        // tests depend on.
        auto* s = new TestShape(kind, 1.0f);
        s->base.origin = origin;
        object.AddComponent(s);
        return s;
    }
    // Runs the body as one recorded step.
    template <class F>
    auto Recorded(F body)
    {
        // Recording is switched on only around the step, so the setup a test does outside the body
        // leaves no records. The body must return a value, which is held until the step has been
        // closed.
        object.undoEnabled = true;
        object.undoList->Begin("step");
        auto result = body();
        object.undoList->End();
        object.undoEnabled = false;
        return result;
    }

    Object object;
};

} // namespace

// A selected grid with points 0, 1 and faces 0, 3 selected, an unselected grid
// with point 4 selected, and a selected group of one grid with point 8 and
// face 2 selected.
TEST_F(ObjectSelection, CountsAndSelectionsAddUpOverTheTopLevelAndGroupMembers)
{
    MeshCom* member = Grid({10, 0, 0});
    member->Select();
    // Grouping happens while the member is the only component, so the later grids stay at top
    // level.
    object.GroupSelected();
    member->mesh->SelectPoint(8);
    member->mesh->SelectFace(2);
    MeshCom* a = Grid();
    a->Select();
    a->mesh->SelectPoint(0);
    a->mesh->SelectPoint(1);
    a->mesh->SelectFace(0);
    a->mesh->SelectFace(3);
    MeshCom* b = Grid({5, 0, 0});
    b->mesh->SelectPoint(4);

    struct Case {
        const char* name;
        // Each call is deferred until the loop runs it, so a row sees the state left by the rows
        // before it.
        std::function<int()> run;
        int expected;
    };
    // Points add up to 4 as one in the group member, two in a and one in b, so b counts although
    // it is not selected. Faces add up to 3, one in the member and two in a. The row order
    // matters: the "after" rows expect 0 because the deselecting rows have already run.
    const Case cases[] = {
        {"selected of any kind", [&] { return object.CountSelected(0, false, 0); }, 2},
        {"editable of any kind", [&] { return object.CountSelected(0, true, 0); }, 3},
        {"selected meshes", [&] { return object.CountSelected(SHAPE_MESH, false, 0); }, 1},
        {"with selected points", [&] { return object.CountSelected(0, false, ELEMENT_POINTS); }, 2},
        {"with selected faces", [&] { return object.CountWithSelectedFaces(); }, 1},
        {"selected points", [&] { return object.CountSelectedPoints(); }, 4},
        {"edited normals", [&] { return object.RecomputeEditedNormals(); }, 3},
        {"deselect points", [&] { return object.DeselectAllPoints(); }, 4},
        {"selected points after", [&] { return object.CountSelectedPoints(); }, 0},
        {"deselect faces", [&] { return object.DeselectAllFaces(); }, 3},
        {"with selected faces after", [&] { return object.CountWithSelectedFaces(); }, 0},
        {"empty object", [&] { return Object().CountSelected(0, true, 0); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;

    // The lookup reaches into the group and returns the member itself, not the group that holds
    // it.
    EXPECT_EQ(object.FindComponentByMesh(member->mesh.get()), member);
    EXPECT_EQ(object.FindComponentByMesh(b->mesh.get()), b);
    EXPECT_EQ(object.FindComponentByMesh(nullptr), nullptr);
}

TEST_F(ObjectSelection, TheFirstSelectedIsTopLevelInListOrder)
{
    TestShape* first = Shape(SHAPE_SPHERE);
    TestShape* inside = Shape(SHAPE_MESH);
    inside->Select();
    object.GroupSelected();
    TestShape* later = Shape(SHAPE_CUBE);
    TestShape* last = Shape(SHAPE_CUBE);
    // The list now runs first, group, later, last; the group stands where the shape it took in
    // was.
    ComRec* group = object.FirstComponent()->NextComponent();
    ASSERT_EQ(group->kind, SHAPE_GROUP);
    group->Deselect();
    inside->Select();  // selected, but inside a group
    EXPECT_EQ(object.FirstSelected(), nullptr);
    // Selected before the earlier-listed one on purpose: the answer follows list order, not the
    // order of selecting.
    last->Select();
    later->Select();
    EXPECT_EQ(object.FirstSelected(), later);
    first->Select();
    first->locked = 1;  // uneditable: passed over
    EXPECT_EQ(object.FirstSelected(), later);
    // The group comes ahead of later in the list, and first is still locked, so the group is now
    // the answer.
    group->Select();
    EXPECT_EQ(object.FirstSelected(), group);
}

TEST_F(ObjectSelection, RectangleSelectionsPassOverHiddenAndLockedComponentsAndLayers)
{
    // All five grids lie in the same place, so the rectangle covers each of them and only the
    // flags and layers can tell them apart. The expected 9, 4 and 12 are the totals of a single
    // grid.
    MeshCom* shown = Grid();
    MeshCom* hidden = Grid();
    MeshCom* locked = Grid();
    MeshCom* onLockedLayer = Grid();
    MeshCom* onHiddenLayer = Grid();
    hidden->hidden = 1;
    locked->locked = 1;
    onLockedLayer->SetLayer(1);
    onHiddenLayer->SetLayer(2);
    object.GetLayerTable()->SetLocked(1, true);
    object.GetLayerTable()->SetVisible(2, false);
    object.ApplyLayerTable();
    // Facing is shared state outside the fixture, so it is set back to its defaults at the end.
    // The checks in between are EXPECTs, which lets a failing run still reach that reset.
    Facing.ignoreFacing = 1;
    ViewProjection pane;
    // A marker value that differs from rect[0], so a call that left its own rectangle in the band
    // would show.
    pane.rubberBand[0] = 7;
    const int32_t rect[4] = {-1, -1, 3, 3};  // the whole grid

    EXPECT_EQ(object.SelectPointsInRect(&pane, rect, true), 9);
    EXPECT_EQ(pane.rubberBand[0], 7);  // the band is the pane's own again
    EXPECT_EQ(object.SelectFacesInRect(&pane, rect, true), 4);
    EXPECT_EQ(object.SelectEdgesInRect(&pane, rect, true), 12);
    for (MeshCom* c : {hidden, locked, onLockedLayer, onHiddenLayer}) {
        EXPECT_TRUE(Selected(*c->mesh, 'p').empty());
        EXPECT_TRUE(Selected(*c->mesh, 'f').empty());
    }
    // Without a rectangle the band as it stands is used.
    pane.rubberBand[0] = pane.rubberBand[1] = -1;
    // The band now equals rect, so the same 9 points are hit, this time to be deselected.
    pane.rubberBand[2] = pane.rubberBand[3] = 3;
    EXPECT_EQ(object.SelectPointsInRect(&pane, nullptr, false), 9);
    EXPECT_TRUE(Selected(*shown->mesh, 'p').empty());
    Facing = FacingOptions{};
}

TEST_F(ObjectSelection, PlacementModesMoveTheShapeOrThePivotAndUndoPutsThemBack)
{
    // A unit-half cube turned a quarter about y, at (2, 3, 4), its pivot at
    // (1, 0, 0) and turned about z.
    const Quaternion baseTurn = Turn({0, 1, 0}, 90), pivotTurn = Turn({0, 0, 1}, 30);
    struct Case {
        int mode;
        Point3 origin;
        Point3 pivotOrigin;
        Quaternion pivotOrientation;
    };
    // The half extent is 1 and a turn about y leaves the height alone, so mode 0 lowers y from 3
    // to 1. Mode 1 does that and also centres x and z, while mode 2 puts the origin at zero. Modes
    // 3 to 5 leave the base alone: they zero the pivot's origin, clear its turn, or give it the
    // inverse of the base's turn so that the two cancel.
    const Case cases[] = {
        {0, {2, 1, 4}, {1, 0, 0}, pivotTurn},
        {1, {0, 1, 0}, {1, 0, 0}, pivotTurn},
        {2, {0, 0, 0}, {1, 0, 0}, pivotTurn},
        {3, {2, 3, 4}, {0, 0, 0}, pivotTurn},
        {4, {2, 3, 4}, {1, 0, 0}, Quaternion{}},
        {5, {2, 3, 4}, {1, 0, 0}, baseTurn.Inverse()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Cleared each round so that the records read below belong to this mode's step.
        object.undoList->Clear();
        TestShape* shape = Shape(SHAPE_CUBE, {2, 3, 4});
        TestShape* unselected = Shape(SHAPE_CUBE, {2, 3, 4});
        shape->base.orientation = baseTurn;
        shape->pivot = Placement{pivotTurn, {1, 0, 0}};
        // Copies taken before the call, to compare with what undo brings back.
        const Placement base = shape->base, pivot = shape->pivot;
        shape->Select();
        EXPECT_EQ(Recorded([&] { return object.PlaceSelected(c.mode); }), 1);
        EXPECT_TRUE(PlacementNear(shape->base, Placement{baseTurn, c.origin}));
        EXPECT_TRUE(PlacementNear(shape->pivot, Placement{c.pivotOrientation, c.pivotOrigin}));
        EXPECT_EQ(unselected->base.origin, (Point3{2, 3, 4}));
        EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Shape Properties"});
        ASSERT_TRUE(object.undoList->Undo(nullptr));
        EXPECT_TRUE(PlacementNear(shape->base, base));
        EXPECT_TRUE(PlacementNear(shape->pivot, pivot));
        // Both shapes go before the next round, so a selected shape from this mode cannot add to
        // the next count.
        object.DeleteComponent(shape);
        object.DeleteComponent(unselected);
    }

    // Already standing on the ground: nothing changes, nothing is recorded.
    object.undoList->Clear();
    // With a half extent of 1 the bottom is already at y = 0, so mode 0 has nothing to move and
    // returns 0.
    TestShape* grounded = Shape(SHAPE_CUBE, {2, 1, 4});
    grounded->Select();
    EXPECT_EQ(Recorded([&] { return object.PlaceSelected(0); }), 0);
    EXPECT_EQ(grounded->base.origin, (Point3{2, 1, 4}));
    EXPECT_TRUE(LastStepRecords(object).empty());
    // Without recording a move records nothing either.
    grounded->base.origin.y = 5;
    EXPECT_EQ(object.PlaceSelected(0), 1);
    EXPECT_FLOAT_EQ(grounded->base.origin.y, 1.0f);
    EXPECT_TRUE(LastStepRecords(object).empty());
}

TEST_F(ObjectSelection, ResetOrientationReachesSelectedEditableComponentsThatAreTurned)
{
    const Quaternion q = Turn({1, 0, 0}, 45);
    TestShape* turned = Shape(SHAPE_CUBE);
    TestShape* already = Shape(SHAPE_CUBE);
    TestShape* hidden = Shape(SHAPE_CUBE);
    TestShape* unselected = Shape(SHAPE_CUBE);
    for (TestShape* s : {turned, hidden, unselected}) s->base.orientation = q;
    for (TestShape* s : {turned, already, hidden}) s->Select();
    // Hidden after being selected, so it is the hidden flag and not a missing selection that keeps
    // it out of the count.
    hidden->hidden = 1;
    // Only turned counts: already is selected but has no turn to reset, and the other two are not
    // eligible.
    EXPECT_EQ(Recorded([&] { return object.ResetSelectedOrientation(); }), 1);
    EXPECT_EQ(turned->base.orientation, Quaternion{});
    EXPECT_EQ(already->base.orientation, Quaternion{});
    EXPECT_EQ(hidden->base.orientation, q);
    EXPECT_EQ(unselected->base.orientation, q);
    EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Shape Properties"});
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(turned->base.orientation, q);
}

TEST_F(ObjectSelection, MovesAndTurnsReachSelectedComponentsWithOneRecordEach)
{
    TestShape* a = Shape(SHAPE_CUBE);
    TestShape* b = Shape(SHAPE_SPHERE, {0, 5, 0});
    // Never selected; the counts of 2 below show that it is passed over.
    Shape(SHAPE_CUBE);
    a->Select();
    b->Select();
    Point3 where;
    EXPECT_EQ(Recorded([&] { return object.MoveSelected({1, 0, 0}, &where, nullptr); }), 2);
    EXPECT_EQ(where, (Point3{1, 5, 0}));  // the last one moved
    EXPECT_EQ(LastStepRecords(object), (std::vector<std::string>{"Shape Properties", "Shape Properties"}));
    Quaternion turned;
    const Quaternion q = Turn({0, 0, 1}, 90);
    EXPECT_EQ(Recorded([&] { return object.RotateSelectedComponents(q, &turned); }), 2);
    // Both turns are wrapped with a zero origin so that PlacementNear compares the rotation alone.
    // The shapes start unturned, so the result is q itself.
    EXPECT_TRUE(PlacementNear(Placement{turned, {}}, Placement{q, {}}));
    EXPECT_EQ(object.FlipNormals(false) + object.FixNormals(), 0);  // no mesh components
}

TEST_F(ObjectSelection, SelectedPointsMoveInObjectSpaceWhateverTheComponentsTurn)
{
    MeshCom* grid = Grid({3, 0, 0});
    // With a quarter turn about z, the object's x axis runs along the grid's own y axis. Applying
    // the move directly to the mesh's coordinates would therefore shift the point the wrong way.
    grid->base.orientation = Turn({0, 0, 1}, 90);
    grid->Select();
    grid->mesh->SelectPoint(4);
    Float4x4 toObject;
    // Taken once and used for both readings, as the operation is expected to change the points and
    // not the component's placement.
    grid->GetGlobalTransform(toObject);
    Point3 before;
    grid->mesh->GetPoint(4, before);
    before = toObject.TransformPoint(before);

    Float4x4 move;
    // Element 12 is the x translation, so this moves by 2 along the object's x.
    move.m[12] = 2.0f;
    object.TransformSelectedPoints(move, nullptr);
    Point3 moved, still;
    grid->mesh->GetPoint(4, moved);
    grid->mesh->GetPoint(0, still);
    const Point3 p = toObject.TransformPoint(moved);
    EXPECT_NEAR(p.x, before.x + 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, before.y, 1e-5f);
    EXPECT_NEAR(p.z, before.z, 1e-5f);
    EXPECT_EQ(still, (Point3{0, 0, 0}));
}

TEST_F(ObjectSelection, FacingFollowsThePanesView)
{
    MeshCom* grid = Grid();
    MeshCom* turned = Grid();
    turned->base.orientation = Turn({0, 1, 0}, 180);  // shows its other side
    ViewProjection pane;
    object.TransformMeshesForView(&pane);
    // Kept as a reference rather than checked against a fixed value; the test is about how the
    // flags differ between grids and views.
    const bool gridBack = grid->mesh->faces[0].flags & FACE_BACK_FACING;
    EXPECT_NE(bool(turned->mesh->faces[0].flags & FACE_BACK_FACING), gridBack);
    pane.modelView.m[0] = -1.0f;  // seen mirrored: from the other side
    // Facing is stored in the face flags, so it has to be worked out again after the view changes.
    // Mirroring x reverses the apparent winding, and both grids swap sides.
    object.TransformMeshesForView(&pane);
    EXPECT_NE(bool(grid->mesh->faces[0].flags & FACE_BACK_FACING), gridBack);
    EXPECT_EQ(bool(turned->mesh->faces[0].flags & FACE_BACK_FACING), gridBack);
}

// A cube wound as the program's own solids are (clockwise seen from outside):
// the faces that look at the eye are the front-facing ones, in orthographic
// and in perspective views, so a front-face pick finds the near side.
TEST_F(ObjectSelection, FacesLookingAtTheEyeAreFrontFacing)
{
    auto* cube = new MeshCom;
    cube->SetMesh(MakeCube().release());  // face 0 looks along -z, face 1 along +z
    object.AddComponent(cube);
    for (const bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        // A new pane each round, so no matrices carry over from the other projection.
        ProjectedView pane;
        pane.view.viewType = VIEW_FRONT;
        // The eye is on +z looking at the origin, so face 1 is the near side and face 0 the far
        // one.
        pane.view.eyepoint = {0, 0, 50};
        pane.view.center = {0, 0, 0};
        pane.view.up = {0, 1, 0};
        pane.view.perspective = perspective;
        // Must follow the view settings and precede the transform, which reads the pane's
        // matrices.
        pane.ComputeMatrices();
        object.TransformMeshesForView(&pane);
        EXPECT_FALSE(cube->mesh->faces[1].flags & FACE_BACK_FACING);
        EXPECT_TRUE(cube->mesh->faces[0].flags & FACE_BACK_FACING);
        EXPECT_TRUE(cube->mesh->pointFlags[6] & SP_ON_FRONT_FACE);
    }
}
