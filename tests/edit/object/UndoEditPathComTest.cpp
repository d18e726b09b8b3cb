/*
 * Checks that edits of a path's shape add a record to the undo list they are given, and that the
 * record restores the knots both ways. Copies of the path taken before and after the edit are the
 * reference. While the list is empty its current equals head, which is how the tests tell whether
 * something was recorded.
 */
#include "anim/curves/Bezier.h"
#include "model/UndoEditPathCom.h"
#include "model/PathCom.h"
#include "model/UndoList.h"
#include "support/ComponentFixtures.h"

#include <memory>

namespace {

class UndoEditPathComTest : public ComponentTest {};

} // namespace

TEST_F(UndoEditPathComTest, TransformPointsUndoAndRedoRestoreThePath)
{
    PathCom path;
    path.AddKnot(0, {0, 0, 0});
    path.AddKnot(0, {10, 0, 0});
    path.AddKnot(0, {10, 10, 0});
    path.RecomputeSplines(-1);
    path.GetKnot(0, 1)->selected = true;
    std::unique_ptr<PathCom> before(path.Clone());

    UndoList undo;
    Float4x4 move;
    // The matrix starts as the identity, so this one element makes it a real change.
    move.m[13] = 5.0f;
    EXPECT_EQ(path.TransformPoints(move, false, nullptr, &undo), 1);
    std::unique_ptr<PathCom> after(path.Clone());
    // An ASSERT, because the lines below reach the record through current.
    ASSERT_NE(undo.current, undo.head);
    EXPECT_STREQ(undo.current->GetName(), "Edit PathCom");
    EXPECT_EQ(undo.current->size, 156);

    // Called on the record and not on the list, so current stays put and the redo below reaches
    // the same record.
    undo.current->Undo(nullptr);
    EXPECT_TRUE(SameSplines(path, *before));
    undo.current->Redo(nullptr);
    EXPECT_TRUE(SameSplines(path, *after));
}

TEST_F(UndoEditPathComTest, EditThatMovesNothingIsDropped)
{
    PathCom path;
    path.AddKnot(0, {0, 0, 0});
    UndoList undo;
    EXPECT_EQ(path.TransformPoints(Float4x4(), false, nullptr, &undo), 0);
    EXPECT_EQ(undo.current, undo.head);
}

// Every edit of a path's shape is recorded and undone exactly; a locked path
// is not edited at all.
TEST_F(UndoEditPathComTest, ShapeEditsAreRecordedAndLockedPathsRefused)
{
    for (const ComponentEdit& edit : TransformEdits(true)) {
        SCOPED_TRACE(edit.name);
        PathCom path;
        // No knot lies at the origin, a point that scaling or turning about it would leave in
        // place.
        for (Point3 p : {Point3{1, 1, 0}, Point3{10, 2, 0}, Point3{10, 10, 0}}) path.AddKnot(0, p);
        path.RecomputeSplines(-1);
        path.Select();
        path.base.orientation = Turn({0, 0, 1}, 30);
        std::unique_ptr<PathCom> before(path.Clone());

        UndoList undo;
        // The refused run uses the same path and list as the real one, so anything it left behind
        // would show up there.
        path.locked = 1;
        EXPECT_EQ(edit.run(path, &undo), 0);
        EXPECT_TRUE(SameSplines(path, *before));
        EXPECT_EQ(undo.current, undo.head);
        path.locked = 0;

        EXPECT_GE(edit.run(path, &undo), 1);
        std::unique_ptr<PathCom> after(path.Clone());
        ASSERT_FALSE(SameSplines(path, *before));
        ASSERT_NE(undo.current, undo.head);
        EXPECT_STREQ(undo.current->GetName(), "Edit PathCom");
        undo.current->Undo(nullptr);
        EXPECT_TRUE(SameSplines(path, *before));
        // The pivot is checked apart from the splines, so restoring the knots alone is not enough.
        EXPECT_TRUE(PlacementNear(path.pivot, before->pivot));
        undo.current->Redo(nullptr);
        EXPECT_TRUE(SameSplines(path, *after));
        EXPECT_TRUE(PlacementNear(path.pivot, after->pivot));
    }
}
