// The path drawing tools, the Text tool's placement, typing into a text and
// the pick of the path an extrusion follows.
#include "edit/base/EditorPaneFixture.h"

#include "anim/curves/Bezier.h"
#include "anim/curves/Knots.h"
#include "edit/object/PathTools.h"
#include "model/UndoEditPathCom.h"
#include "model/PathCom.h"
#include "model/TextCom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::AssertionResult Near(const Point3& a, const Point3& b, float tolerance = 1e-4f)
{
    // The test is on the straight-line distance, not on each coordinate. A NaN coordinate makes
    // the comparison false, so it ends in the failure branch.
    if ((a - b).Length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Each test draws or places something with a scripted mouse, then looks at the component list and
// the undo list. At this pane's scale ten pixels make one world unit.
class PathTextTools : public EditorPaneTest {
protected:
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        // RightAngles is a global that outlives the test, so its value is kept here and put back
        // in TearDown. It starts off because it would level or straighten the slanted drags.
        savedRightAngles = RightAngles;
        RightAngles = false;
        editor->SetMode(MODE_EDIT, 0);
    }
    void TearDown() override
    {
        RightAngles = savedRightAngles;
        EditorPaneTest::TearDown();
    }
    // The record names of the newest step, oldest first.
    std::vector<std::string> NewestRecords() const
    {
        std::vector<std::string> names;
        // A step's records lie in front of the checkpoint that closes it. The walk goes backwards
        // from the current checkpoint to the one before, and inserting at the front turns the
        // names oldest first. The result is empty when there is no list, or when the current entry
        // is not a checkpoint.
        UndoObj* current = object.undoList ? object.undoList->current : nullptr;
        if (!current || !current->IsCheckpoint()) return names;
        for (UndoObj* r = current->previous; r && !r->IsCheckpoint(); r = r->previous)
            names.insert(names.begin(), r->GetName());
        return names;
    }
    int StepCount() const
    {
        int count = 0;
        // The walk follows next to the end of the list rather than stopping at the current entry,
        // so an undone step still in the list counts too. Checkpoints without a name are left out.
        // The undo list must exist.
        for (UndoObj* r = object.undoList->head->next; r; r = r->next)
            if (r->IsCheckpoint() && !static_cast<UndoCheckpoint*>(r)->name.empty()) count++;
        return count;
    }
    PathCom* OnlyPath() const
    {
        // Null means no component, more than one, or a first one that is not a path. The kind is
        // checked before the cast, so callers need just a null check.
        ComRec* first = object.FirstComponent();
        return first && first->kind == SHAPE_PATH && !first->NextComponent() ? static_cast<PathCom*>(first) : nullptr;
    }
    Point3 Knot(PathCom* path, int k) const
    {
        Point3 p;
        path->GetKnotValue(0, k, p);
        return p;
    }
    // A drag of the path tool from the world point by (dx, dy) pixels.
    void DrawPath(bool straight, const Point3& from, int dx, int dy, int button = 1)
    {
        const auto [x, y] = Pixel(from);
        // The moves and the release are queued before the tool starts, because its drag loop takes
        // them from the queue. The press itself is not queued but passed as arguments.
        Script(x, y, dx, dy);
        EXPECT_EQ(editor->StartPathTool(pane, x, y, button, true, straight), 1);
    }
    bool savedRightAngles = false;
};

TEST_F(PathTextTools, CurvedPathStartsAtThePressAndFollowsThePointer)
{
    // The drag of (30, 10) pixels is (3, 1) units, so the second knot belongs at (2 + 3, 3 + 1) =
    // (5, 4).
    DrawPath(false, {2, 3, 0}, 30, 10);
    PathCom* path = OnlyPath();
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->GetSpline(0)->knotCount, 2);
    EXPECT_TRUE(Near(Knot(path, 0), {2, 3, 0}));
    EXPECT_TRUE(Near(Knot(path, 1), {5, 4, 0}));
    EXPECT_TRUE(path->IsSelected());
    EXPECT_EQ(NewestStep(), "spline");
    // Adding the component and editing its knots share one step, which is why a single Undo below
    // empties the object.
    EXPECT_EQ(NewestRecords(), (std::vector<std::string>{"Add Com", "Edit PathCom"}));

    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(object.FirstComponent(), nullptr);
    ASSERT_TRUE(object.undoList->Redo(nullptr));
    // The path is looked up again, since the earlier pointer should not be relied on after Undo
    // has taken the component out.
    path = OnlyPath();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(Near(Knot(path, 1), {5, 4, 0}));
}

TEST_F(PathTextTools, StraightPathMakesCornersAndKeepsRightAngles)
{
    RightAngles = true;
    DrawPath(true, {0, 0, 0}, 40, 10);
    PathCom* path = OnlyPath();
    ASSERT_NE(path, nullptr);
    const Point3 a = Knot(path, 0), b = Knot(path, 1);
    // Of the 40 by 10 pixel drag the horizontal part is larger, so the 10 pixels upwards are
    // dropped and 4 units to the right remain.
    EXPECT_FLOAT_EQ(b.y, a.y);  // level: the smaller travel is dropped
    EXPECT_NEAR(b.x - a.x, 4.0f, 1e-4f);
    EXPECT_EQ(path->GetKnot(0, 0)->mode, KnotMode::Corner);
    EXPECT_EQ(path->GetKnot(0, 1)->mode, KnotMode::Corner);
    EXPECT_EQ(path->GetKnot(0, 0)->userSegmentLength, 2);
}

TEST_F(PathTextTools, AClickOnEmptySpaceMakesNothing)
{
    const auto [x, y] = Pixel({1, 1, 0});
    Post(plat::WM_LBUTTONUP, x, y);
    // The tool returns 1, having taken the press, even though the release comes with no travel and
    // no path is left behind.
    EXPECT_EQ(editor->StartPathTool(pane, x, y, 1, true, false), 1);
    EXPECT_EQ(object.FirstComponent(), nullptr);
    EXPECT_EQ(StepCount(), 0);
}

TEST_F(PathTextTools, GridSnapWithShiftMovesTheKnotInWholeSteps)
{
    DrawPath(false, {0, 0, 0}, 30, 0);
    PathCom* path = OnlyPath();
    ASSERT_NE(path, nullptr);
    path->SetKnotValue(0, 1, {3.3f, 0, 0});
    // Pressing a selected knot drags it, whereas pressing an unselected last knot extends the
    // path, as the cancelled extension test does.
    path->GetKnot(0, 1)->selected = true;
    GridSnap = true;
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "shift" : "plain");
        path->SetKnotValue(0, 1, {3.3f, 0, 0});
        theKeyState.shift = shift;
        plat::SetKeyHeld(plat::VK_SHIFT, shift);
        DrawPath(false, {3.3f, 0, 0}, 12, 0);  // 1.2 units right
        // The pointer ends at 3.3 + 1.2 = 4.5. Plain snapping puts the knot itself on the grid, at
        // 5. With Shift the travel is snapped instead, 1.2 to 1, so the knot keeps its offset and
        // lands on 4.3.
        EXPECT_TRUE(Near(Knot(path, 1), shift ? Point3{4.3f, 0, 0} : Point3{5, 0, 0}));
        EXPECT_EQ(NewestStep(), "spline");
    }
}

// A click on an extendable path's last knot takes the new knot back and
// leaves the old last knot exactly as it was: Straight Path made it a corner
// with 2 steps for the new segment.
TEST_F(PathTextTools, ACancelledExtensionLeavesThePathAsItWas)
{
    DrawPath(false, {0, 0, 0}, 30, 10);
    PathCom* path = OnlyPath();
    ASSERT_NE(path, nullptr);
    // The last knot must be unselected for the next press on it to extend the path instead of
    // moving the knot.
    path->DeselectAllPoints();
    ASSERT_EQ(path->GetKnot(0, 1)->mode, KnotMode::Smooth);
    std::unique_ptr<PathCom> before(path->Clone());
    const int steps = StepCount();

    DrawPath(true, Knot(path, 1), 2, 2);  // dx² + dy² = 8: a click
    EXPECT_TRUE(SameSplines(*before, *path));
    EXPECT_EQ(path->GetKnot(0, 1)->mode, KnotMode::Smooth);
    EXPECT_TRUE(path->GetKnot(0, 1)->selected);
    // A cancelled extension must not leave an empty step for the user to undo.
    EXPECT_EQ(StepCount(), steps);

    // The click left the old last knot selected, so it is deselected again before the real
    // extension.
    path->DeselectAllPoints();
    DrawPath(true, Knot(path, 1), 40, 0);
    EXPECT_EQ(path->GetSpline(0)->knotCount, 3);
    EXPECT_EQ(NewestStep(), "spline");
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_TRUE(SameSplines(*before, *path));
}

TEST_F(PathTextTools, MiddleButtonOnASelectedKnotDeselectsIt)
{
    DrawPath(false, {0, 0, 0}, 30, 0);
    PathCom* path = OnlyPath();
    ASSERT_NE(path, nullptr);
    path->GetKnot(0, 0)->selected = true;
    const auto [x, y] = Pixel(Knot(path, 0));
    // Button 2 is the middle one. No move or release is queued first, unlike in the drags.
    EXPECT_EQ(editor->StartPathTool(pane, x, y, 2, true, false), 1);
    EXPECT_FALSE(path->GetKnot(0, 0)->selected);
    EXPECT_FALSE(path->GetKnot(0, 0)->segmentSelected);
}

TEST_F(PathTextTools, TextToolPlacesAnEmptyTextAsOneStep)
{
    const auto [x, y] = Pixel({2, 1, 0});
    // The return value 0 means the press was not taken; the first component found below therefore
    // comes from the second call.
    EXPECT_EQ(editor->PlaceText(pane, x, y, 2, true), 0);  // the middle button is not the tool's
    EXPECT_EQ(editor->PlaceText(pane, x, y, 1, true), 1);
    ComRec* text = object.FirstComponent();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, SHAPE_TEXT);
    EXPECT_TRUE(text->IsSelected());
    EXPECT_TRUE(Near(text->base.origin, {2, 1, 0}));
    EXPECT_EQ(NewestStep(), "add text object");
    EXPECT_EQ(NewestRecords(), (std::vector<std::string>{"Add Com"}));
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(object.FirstComponent(), nullptr);
}

TEST_F(PathTextTools, TypedKeysAreOneStepEach)
{
    auto* text = new TextCom();
    // The text is added straight to the object, which records no named step, so the count further
    // down is of typed keys alone.
    object.AddComponent(text);
    text->Select();
    EXPECT_TRUE(editor->CharToText(pane, 'a', 0));
    EXPECT_TRUE(editor->CharToText(pane, 'b', 0));
    EXPECT_TRUE(editor->CharToText(pane, TEXT_KEY_BACKSPACE, 0));
    EXPECT_FALSE(editor->CharToText(pane, 'c', 32));  // Alt held
    EXPECT_EQ(text->GetString(), u"a");
    // The steps are a, b and the backspace. The refused Alt key adds none.
    EXPECT_EQ(StepCount(), 3);
    EXPECT_EQ(NewestStep(), "char to text");

    // A Cyrillic letter checks that a code above one byte reaches the string whole.
    EXPECT_TRUE(editor->CharToText(pane, 0x0416, 0));
    EXPECT_EQ(text->GetString(), u"a\u0416");
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(text->GetString(), u"a");
    ASSERT_TRUE(object.undoList->Redo(nullptr));
    EXPECT_EQ(text->GetString(), u"a\u0416");

    // Only the first selected component counts, and it must be a text.
    text->Deselect();
    EXPECT_FALSE(editor->CharToText(pane, 'x', 0));
}

TEST_F(PathTextTools, PickingTheExtrusionPathWaitsForAnotherPath)
{
    DrawPath(false, {-20, 0, 0}, 0, 30);  // the profile, a vertical line
    PathCom* profile = OnlyPath();
    ASSERT_NE(profile, nullptr);
    // With the profile deselected, the second drag makes a component of its own, which follows the
    // profile in the list.
    profile->Deselect();
    DrawPath(false, {10, -10, 0}, 60, 0);  // the path to follow
    ComRec* follow = object.FirstComponent()->NextComponent();
    ASSERT_NE(follow, nullptr);
    object.DeselectAll();
    profile->Select();
    editor->state.pickingExtrudePath = true;

    const auto [mx, my] = Pixel({0, 20, 0});
    // A miss still returns true: the press is used up, and the pick stays on for another try.
    EXPECT_TRUE(editor->PickExtrudePath(pane, mx, my));
    EXPECT_EQ(StatusRight(), "You missed.  (ESC to cancel)");
    EXPECT_TRUE(editor->state.pickingExtrudePath);

    const size_t boxes = Boxes().size();
    // The profile runs from y = 0 to 3 at x = -20, so this point is its middle. A path cannot
    // follow itself, so the pick answers with a message box and goes on waiting.
    const auto [px, py] = Pixel({-20, 1.5f, 0});
    EXPECT_TRUE(editor->PickExtrudePath(pane, px, py));
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().text, "Not THAT one!");
    EXPECT_TRUE(editor->state.pickingExtrudePath);

    // The second path runs from x = 10 to 16 at y = -10, and 13 is its middle. This pick succeeds:
    // waiting ends, and the new mesh goes behind the followed path and takes over the selection.
    const auto [fx, fy] = Pixel({13, -10, 0});
    EXPECT_TRUE(editor->PickExtrudePath(pane, fx, fy));
    EXPECT_FALSE(editor->state.pickingExtrudePath);
    ComRec* added = follow->NextComponent();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, SHAPE_MESH);
    EXPECT_EQ(object.FirstSelected(), added);
    EXPECT_FALSE(profile->IsSelected());
    EXPECT_EQ(NewestStep(), "add path");

    // Without a selected path the press is not taken.
    object.DeselectAll();
    EXPECT_FALSE(editor->PickExtrudePath(pane, fx, fy));
}

} // namespace
