/*
 * Runs the editing operations of components on small test shapes and checks the placements, return
 * values and undo records that result. A typical test sets a base or pivot, selects the shape,
 * calls one edit and compares what came out; a null undo list runs the same edit without
 * recording. Return values are checked as counts of what changed, so an edit with nothing to do
 * gives 0 and leaves no record. Shapes live on the stack, and tests that chain them through next
 * clear those links again before the shapes go out of scope.
 */
#include "model/ComRec.h"

#include "dialogs/DialogLauncher.h"
#include "mesh/PointTransform.h"
#include "model/UndoComRec.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "mesh/TexGen.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ComponentEdit = ComponentTest;

// The records between the list's head and its current record.
int RecordCount(const UndoList& list)
{
    // The head is not counted, so a new list gives 0. The walk runs until next is null and does
    // not look at current.
    int count = 0;
    for (UndoObj* r = list.head->next; r; r = r->next) count++;
    return count;
}

// Absolute tolerance per axis, for points that went through a rotation or matrix and so need not
// come out bit for bit.
void ExpectNear(const Point3& a, const Point3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Every edit of base or pivot leaves a hidden or locked component, or one on a
// hidden or locked layer, as it was and records nothing.
TEST_F(ComponentEdit, EditsRefuseHiddenAndLockedComponents)
{
    // Gives each edit one call shape so that a single loop can run them. The entries whose method
    // takes no undo list ignore that argument.
    struct Edit {
        const char* name;
        std::function<int(ComRec&, UndoList*)> run;
    };
    // Starts from the identity and changes one element, so that the transform edits have a real
    // change to make.
    const Float4x4 moved = [] {
        Float4x4 m;
        m.m[12] = 5.0f;
        return m;
    }();
    const Edit edits[] = {
        {"move", [](ComRec& c, UndoList* u) { return c.MoveSelected({1, 2, 3}, u, nullptr, nullptr); }},
        {"rotate", [](ComRec& c, UndoList* u) { return c.RotateIfSelected(Turn({0, 1, 0}, 45), u, nullptr); }},
        {"rotate pivot", [](ComRec& c, UndoList* u) { return c.RotatePivot(Turn({0, 1, 0}, 45), u); }},
        {"move pivot", [&](ComRec& c, UndoList* u) { return c.MoveWithUndo(Float4x4{}, {1, 0, 0}, u); }},
        {"transform pivot", [&](ComRec& c, UndoList*) { return c.TransformPivot(moved); }},
        {"transform base", [&](ComRec& c, UndoList*) { return c.TransformBase(moved); }},
        {"stand on origin", [](ComRec& c, UndoList* u) { return c.Align(1, u); }},
        {"orientation", [](ComRec& c, UndoList* u) {
             // This one works on a list starting at the given component; a shape without a next is
             // a list of one.
             return ComRec::SetBaseOrientationOfSelected(&c, Turn({1, 0, 0}, 90), u);
         }},
        {"convert", [](ComRec& c, UndoList*) {
             // A refused conversion leaves this null and the delete below does nothing. After a
             // successful one the caller owns the new component, so it is freed here.
             ComRec* made = nullptr;
             const int result = c.ConvertToMesh(nullptr, &made, false);
             delete made;
             return result;
         }},
    };
    struct State {
        const char* name;
        // A pointer to member lets the loop raise one flag at a time on an otherwise editable
        // shape.
        uint8_t TestShape::*flag;
    };
    const State states[] = {{"hidden", &TestShape::hidden},
                            {"locked", &TestShape::locked},
                            {"layer hidden", &TestShape::layerHidden},
                            {"layer locked", &TestShape::layerLocked}};
    for (const Edit& edit : edits) {
        for (const State& state : states) {
            // A fresh shape and undo list for each of the 36 pairs, so that no pair sees what
            // another left behind.
            TestShape shape;
            // Turned and off the origin, so that standing it on the origin or setting its
            // orientation would show if the edit were not refused.
            shape.base = {Turn({0, 0, 1}, 30), {1, 4, 2}};
            // Selected, so that a result of 0 comes from the flag and not from a missing
            // selection.
            shape.Select();
            shape.*state.flag = 1;
            const Placement base = shape.base, pivot = shape.pivot;
            UndoList undo;
            EXPECT_EQ(edit.run(shape, &undo), 0) << edit.name << ", " << state.name;
            EXPECT_EQ(shape.base, base) << edit.name << ", " << state.name;
            EXPECT_EQ(shape.pivot, pivot) << edit.name << ", " << state.name;
            EXPECT_EQ(RecordCount(undo), 0) << edit.name << ", " << state.name;
        }
        // The same edit on an editable shape does something.
        TestShape shape;
        shape.base = {Turn({0, 0, 1}, 30), {1, 4, 2}};
        shape.Select();
        // Without this counter-check an edit that did nothing at all would pass the loop above.
        // The null list also shows that recording is optional.
        EXPECT_NE(edit.run(shape, nullptr), 0) << edit.name;
    }
}

// Undo and redo are compared exactly, not within a tolerance. With fractions such as 0.1 and 1.7,
// adding an offset and subtracting it again may miss the old value by a rounding step, so undo has
// to bring back the very same placement.
TEST_F(ComponentEdit, MoveIsUndoneExactly)
{
    TestShape shape;
    shape.base = {Turn({1, 1, 0}, 33), {0.1f, 0.2f, 0.3f}};
    shape.pivot = {Turn({0, 0, 1}, 10), {1, 1, 1}};
    shape.Select();
    // Settles any pending rebuild first, so that the flag checked after the move shows the effect
    // of the move alone.
    shape.RebuildIfNeeded();
    const Placement before = shape.base;
    const Placement pivot = shape.pivot;

    UndoList undo;
    // The move is recorded between Begin and End, and a single Undo below takes it back.
    undo.Begin("move");
    Point3 origin;
    ASSERT_EQ(shape.MoveSelected({1.7f, -2.9f, 0.013f}, &undo, &origin, nullptr), 1);
    undo.End();
    const Placement after = shape.base;
    // The out-parameter receives the new base origin, not the offset.
    EXPECT_EQ(origin, after.origin);
    EXPECT_EQ(shape.rebuild, 0) << "a plain move does not rebuild";

    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(shape.base, before);
    EXPECT_EQ(shape.pivot, pivot);
    ASSERT_TRUE(undo.Redo(nullptr));
    EXPECT_EQ(shape.base, after);
}

TEST_F(ComponentEdit, SnappedMovesRebuild)
{
    TestShape shape;
    shape.Select();
    shape.RebuildIfNeeded();
    PointSnap snap(1.0f);
    Point3 origin;
    ASSERT_EQ(shape.MoveSelected({1.4f, 2.6f, -0.2f}, nullptr, &origin, &snap), 1);
    // Each coordinate goes to the nearest multiple of the step 1: 1.4 to 1, 2.6 to 3 and -0.2 to
    // 0.
    EXPECT_EQ(origin, (Point3{1, 3, 0}));
    // Unlike the plain move above, a move through a snap asks for a rebuild.
    EXPECT_EQ(shape.rebuild, 1);
}

TEST_F(ComponentEdit, RotationsTurnAboutThePivot)
{
    // With the pivot at the base origin only the orientation changes.
    TestShape shape;
    shape.base.origin = {3, 4, 5};
    shape.TransformLocal(Turn({0, 1, 0}, 90));
    EXPECT_EQ(shape.base.origin, (Point3{3, 4, 5}));
    EXPECT_TRUE(PlacementNear(shape.base, {Turn({0, 1, 0}, 90), {3, 4, 5}}));

    // An offset pivot keeps its place in the parent's frame.
    TestShape offset;
    // The quarter turn takes the local pivot (2, 0, 0) to (0, 2, 0), and the base origin adds (1,
    // 0, 0): the pivot stands at (1, 2, 0) in the parent's frame and must still be there after the
    // rotation.
    offset.base = {Turn({0, 0, 1}, 90), {1, 0, 0}};
    offset.pivot.origin = {2, 0, 0};
    // The pivot is stored in the base's frame, so it has to go through the base transform before
    // its place can be compared across a rotation.
    auto pivotInParent = [](const ComRec& c) {
        Float4x4 m;
        c.GetBaseTransform(m);
        return m.TransformPoint(c.pivot.origin);
    };
    const Point3 before = pivotInParent(offset);
    offset.Select();
    Quaternion result;
    ASSERT_EQ(offset.RotateIfSelected(Turn({1, 0, 0}, 90), nullptr, &result), 1);
    ExpectNear(pivotInParent(offset), before);
    EXPECT_EQ(result, offset.base.orientation);
}

TEST_F(ComponentEdit, PivotMovesLeaveTheShape)
{
    TestShape shape;
    shape.base = {Turn({0, 0, 1}, 90), {5, 0, 0}};
    shape.Select();
    // With the identity matrix the pivot moves by the offset given in the
    // parent's frame: (0, 2, 0) there is (2, 0, 0) in the turned base frame.
    ASSERT_EQ(shape.MoveWithUndo(Float4x4{}, {0, 2, 0}, nullptr), 1);
    ExpectNear(shape.pivot.origin, {2, 0, 0});
    // Compared exactly, because moving the pivot must not touch the base.
    EXPECT_EQ(shape.base.origin, (Point3{5, 0, 0}));

    shape.RotatePivot(Turn({0, 1, 0}, 90), nullptr);
    // Both placements get an empty origin, so that the pivot's own origin, (2, 0, 0) by now, stays
    // out of the comparison.
    EXPECT_TRUE(PlacementNear({shape.pivot.orientation, {}}, {Turn({0, 1, 0}, 90), {}}));

    // Scaling about the pivot keeps the pivot point where it is.
    Float4x4 doubled;
    doubled.m[0] = doubled.m[5] = doubled.m[10] = 2.0f;
    TestShape scaled;
    scaled.base.origin = {1, 1, 1};
    scaled.pivot.origin = {1, 0, 0};
    scaled.TransformAboutPivot(doubled);
    // The local pivot is scaled from (1, 0, 0) to (2, 0, 0). To keep the pivot point at (2, 1, 1)
    // in the parent's frame, the base origin has to go from (1, 1, 1) to (0, 1, 1). The base is
    // not turned, so a plain sum gives that point.
    ExpectNear(scaled.pivot.origin, {2, 0, 0});
    ExpectNear(scaled.base.origin + scaled.pivot.origin, Point3{1, 1, 1} + Point3{1, 0, 0});
    EXPECT_EQ(scaled.rebuild, 1);
}

TEST_F(ComponentEdit, AlignCommands)
{
    // A box from -1 to 1, placed at (3, 5, 7).
    struct Case {
        int mode;
        Point3 origin;       // expected base origin afterwards
        Point3 pivotOrigin;  // expected pivot origin afterwards
    };
    // Mode 0 lowers the box until its bottom is at height 0: the half height is 1, so the base
    // origin ends at y 1 while x and z stay. Mode 1 does the same and also brings x and z to 0.
    // Mode 2 puts the base origin itself at zero.
    const Case cases[] = {
        {0, {3, 1, 7}, {0, 0, 0}},
        {1, {0, 1, 0}, {0, 0, 0}},
        {2, {0, 0, 0}, {0, 0, 0}},
        {3, {3, 5, 7}, {0, 0, 0}},  // the pivot is centred already: unchanged
    };
    for (const Case& c : cases) {
        TestShape shape;
        shape.base.origin = {3, 5, 7};
        shape.Select();
        UndoList undo;
        const int changed = shape.Align(c.mode, &undo);
        EXPECT_EQ(shape.base.origin, c.origin) << c.mode;
        EXPECT_EQ(shape.pivot.origin, c.pivotOrigin) << c.mode;
        EXPECT_EQ(changed, c.mode == 3 ? 0 : 1) << c.mode;
        // The number of records follows the returned count, so mode 3, which finds nothing to
        // change, records nothing.
        EXPECT_EQ(RecordCount(undo), changed) << c.mode;
    }

    // Standing on the ground a second time changes nothing and records nothing.
    TestShape resting;
    resting.base.origin = {3, 1, 7};
    resting.Select();
    UndoList undo;
    EXPECT_EQ(resting.Align(0, &undo), 0);
    EXPECT_EQ(RecordCount(undo), 0);
    EXPECT_EQ(resting.base.origin, (Point3{3, 1, 7}));

    // The pivot modes.
    TestShape turned;
    turned.base.orientation = Turn({0, 1, 0}, 40);
    turned.pivot.orientation = Turn({1, 0, 0}, 20);
    turned.Select();
    // Mode 4 clears the pivot's own turn. Repeating it gives 0, since the pivot is already there.
    EXPECT_EQ(turned.Align(4, nullptr), 1);
    EXPECT_EQ(turned.pivot.orientation, Quaternion{});
    EXPECT_EQ(turned.Align(4, nullptr), 0);
    EXPECT_EQ(turned.Align(5, nullptr), 1);
    // Mode 5 sets the inverse of the base's orientation, so the two cancel and the pivot's axes
    // line up with the parent's.
    EXPECT_EQ(turned.pivot.orientation, turned.base.orientation.Inverse());
    EXPECT_EQ(turned.Align(5, nullptr), 0);
}

TEST_F(ComponentEdit, BaseOrientationOfSelectedCountsOnlyChanges)
{
    TestShape a, b, c, unselected;
    a.next = &b;
    b.next = &c;
    c.next = &unselected;
    const Quaternion q = Turn({0, 0, 1}, 45);
    a.Select();
    b.Select();
    c.Select();
    // This selected shape already has the wanted orientation. Of the three selected shapes only a
    // and c change, which gives 2 and as many records.
    b.base.orientation = q;
    UndoList undo;
    EXPECT_EQ(ComRec::SetBaseOrientationOfSelected(&a, q, &undo), 2);
    EXPECT_EQ(RecordCount(undo), 2);
    EXPECT_EQ(a.base.orientation, q);
    EXPECT_EQ(unselected.base.orientation, Quaternion{});
    // Unlinks the stack shapes before they are destroyed.
    a.next = b.next = c.next = nullptr;
}

TEST_F(ComponentEdit, ConversionToMeshHandsTheMeshOver)
{
    struct Case {
        int32_t layer;
        int32_t expected;
    };
    // The new mesh component gets a layer within 0 to 7: -1 becomes 0, 9 becomes 7, and 4 is kept.
    for (const Case& c : {Case{-1, 0}, Case{9, 7}, Case{4, 4}}) {
        TestShape shape;
        shape.layer = c.layer;
        shape.base = {Turn({0, 1, 0}, 20), {1, 2, 3}};
        // Differs from the default, so that the check below can tell a pivot left behind from a
        // copied one.
        shape.pivot.origin = {5, 5, 5};
        shape.Select();
        // The address is kept to show that the conversion hands over this very mesh and leaves the
        // shape without one, instead of copying it.
        SimpleSolid* built = shape.RebuildIfNeeded();
        ComRec* made = nullptr;
        ASSERT_EQ(shape.ConvertToMesh(nullptr, &made, false), 1);
        std::unique_ptr<ComRec> owned(made);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->kind, SHAPE_MESH);
        EXPECT_EQ(made->mesh.get(), built);
        EXPECT_EQ(shape.mesh, nullptr);
        EXPECT_EQ(made->GetBase(), shape.GetBase());
        EXPECT_EQ(made->GetPivot(), Placement{}) << "the pivot stays behind";
        EXPECT_TRUE(made->selected);
        EXPECT_EQ(made->layer, c.expected) << c.layer;
    }

    // Unselected and not forced: nothing.
    TestShape idle;
    // Starts out non-null, so that finding null afterwards proves a refusal writes the
    // out-parameter too. The pointer is not followed.
    ComRec* made = reinterpret_cast<ComRec*>(&idle);
    EXPECT_EQ(idle.ConvertToMesh(nullptr, &made, false), 0);
    EXPECT_EQ(made, nullptr);
    // A mesh is a mesh already.
    MeshCom meshCom;
    meshCom.Select();
    made = &meshCom;
    // Even with the force flag set, a mesh component is refused.
    EXPECT_EQ(meshCom.ConvertToMesh(nullptr, &made, true), 0);
    EXPECT_EQ(made, nullptr);
}

// A shape whose edges report a fixed sharpness.
class EdgeShape : public TestShape {
public:
    EdgeShape(int value, int count) : value(value), count(count) {}
    // Writes the value even when the count is 0, so a member without edges still reports a number
    // that the list function has to disregard.
    int GetEdgeProperties(int* out, bool) override
    {
        *out = value;
        return count;
    }
    int value, count;
};

TEST_F(ComponentEdit, EdgePropertiesOfAListAgreeOrGiveZero)
{
    EdgeShape creased(3, 12), rounded(5, 7), none(9, 0), alsoCreased(3, 4);
    creased.next = &none;
    none.next = &alsoCreased;
    int value = -1;
    // 12 + 0 + 4 edges make 16. The 9 comes from a member with no edges and does not break the
    // agreement on 3.
    EXPECT_EQ(GetEdgePropertiesComRecList(&creased, &value, true), 16);
    EXPECT_EQ(value, 3);
    alsoCreased.next = &rounded;
    // The 7 edges with value 5 raise the count to 23 but disagree with 3, so the common value
    // becomes 0.
    EXPECT_EQ(GetEdgePropertiesComRecList(&creased, &value, true), 23);
    EXPECT_EQ(value, 0);
    creased.next = none.next = alsoCreased.next = nullptr;
}

TEST_F(ComponentEdit, ListOperations)
{
    TestShape a, b, c;
    a.next = &b;
    b.next = &c;
    a.SetName("a");
    b.SetName("b");
    c.SetName("c");
    b.Select();
    c.Select();
    // Selected but locked, so the filtered clone below must leave it out.
    c.locked = 1;

    // Clones in order; with the flag only selected editable ones.
    std::unique_ptr<ComRec> all(CloneComRecList(&a, false));
    std::vector<std::string> names;
    for (ComRec* x = all.get(); x; x = x->NextComponent()) names.push_back(x->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    // Takes each clone out of the chain before deleting it, until only the first is left for the
    // unique_ptr to free.
    while (ComRec* rest = all->NextComponent()) {
        all->next = rest->next;
        rest->next = nullptr;
        delete rest;
    }
    std::unique_ptr<ComRec> selectedOnly(CloneComRecList(&a, true));
    ASSERT_NE(selectedOnly, nullptr);
    EXPECT_STREQ(selectedOnly->GetName(), "b");
    EXPECT_EQ(selectedOnly->next, nullptr);

    // Only a is newly selected; the other two were selected before the call.
    EXPECT_EQ(SelectComRecList(&a), 1);
    // Moves the locked member as well, so all three count; unlike MoveSelected, this ignores
    // selection and locks.
    EXPECT_EQ(TranslateComRecList(&a, {1, 0, 0}), 3);
    EXPECT_EQ(c.base.origin, (Point3{1, 0, 0}));

    // The box of the list, each member under its own placement.
    b.base.origin = {10, 0, 0};
    float box[6];
    // The members at x 1 reach down to 0 and b at x 10 reaches up to 11, each being 1 wide to
    // either side. Entry 0 holds the lowest x and entry 3 the highest.
    EXPECT_EQ(GetComRecListBoundingBox(&a, box, nullptr, false, false, false), 3);
    EXPECT_FLOAT_EQ(box[0], 0.0f);
    EXPECT_FLOAT_EQ(box[3], 11.0f);
    a.next = b.next = nullptr;
}

TEST_F(ComponentEdit, TextureGeneratorEditAnsweredByTheDialog)
{
    TestShape shape;
    shape.Select();
    std::string asked;
    // Answers in place of the user: it changes the generator it is handed and returns OK, which
    // makes the edit take the change over.
    SetDialogResponder([&](const char* templateName, void* subject) {
        asked = templateName;
        auto* generator = static_cast<TexGen*>(subject);
        generator->enabled = true;
        generator->mode = TEXGEN_SPHERICAL;
        return static_cast<int>(DIALOG_OK);
    });
    UndoList undo;
    EXPECT_EQ(shape.EditTexGen(nullptr, &undo, nullptr), 1);
    EXPECT_EQ(asked, "EditUV");
    ASSERT_TRUE(shape.HasTexGen());
    ASSERT_EQ(RecordCount(undo), 1);
    auto* record = static_cast<UndoEditTexGen*>(undo.current);
    EXPECT_STREQ(record->GetName(), "Edit EditTexGen");
    EXPECT_EQ(record->size, 28);
    // Called on the record itself, not through the list. The redo that follows leaves the
    // spherical generator in place for the cancelled edit below.
    record->Undo(nullptr);
    EXPECT_FALSE(shape.HasTexGen());
    record->Redo(nullptr);
    TexGen now;
    shape.GetTexGen(&now);
    EXPECT_EQ(now.mode, TEXGEN_SPHERICAL);

    // Cancelled: nothing changes and nothing is recorded.
    SetDialogResponder([](const char*, void* subject) {
        // Changes the generator before cancelling, to show that such changes do not reach the
        // shape.
        static_cast<TexGen*>(subject)->mode = TEXGEN_PLANAR;
        return static_cast<int>(DIALOG_CANCEL);
    });
    EXPECT_EQ(shape.EditTexGen(nullptr, &undo, nullptr), 0);
    shape.GetTexGen(&now);
    EXPECT_EQ(now.mode, TEXGEN_SPHERICAL);
    EXPECT_EQ(RecordCount(undo), 1);
    // The responder is set through a free function and would outlast this test.
    SetDialogResponder(nullptr);
}

TEST_F(ComponentEdit, TextureGeneratorFitsTheComponentAsTheViewSeesIt)
{
    TestShape shape(SHAPE_SPHERE, 2.0f);
    shape.base.origin = {10, 0, 0};
    TexGen fitted;
    TexGen::FitToComponent(&shape, Float4x4{}, &fitted);
    ExpectNear(fitted.centre, {10, 0, 0});
    // A sphere made with 2 spans -2 to 2, so the generator is 4 wide and 4 high. Fitting places it
    // but does not switch it on.
    EXPECT_FLOAT_EQ(fitted.scaleU, 4.0f);
    EXPECT_FLOAT_EQ(fitted.scaleV, 4.0f);
    ExpectNear(fitted.forward, {0, 0, -1});
    EXPECT_FALSE(fitted.enabled);

    // Without a component the generator is 50 by 50.
    TexGen loose;
    TexGen::FitToComponent(nullptr, Float4x4{}, &loose);
    EXPECT_FLOAT_EQ(loose.scaleU, 50.0f);
    EXPECT_FLOAT_EQ(loose.scaleV, 50.0f);
}

} // namespace
