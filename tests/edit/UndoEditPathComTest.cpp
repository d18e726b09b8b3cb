/*
 * Checks that moving the selected knot of a path through TransformPoints records one undo entry
 * that switches the path between its states before and after, compared against clones, and that a
 * call which moves nothing leaves the undo list at its head.
 */
#include "anim/Bezier.h"
#include "edit/UndoEditPathCom.h"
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
    // Selected before the clone is made, so the flag belongs to the state undo must restore.
    path.GetKnot(0, 1)->selected = true;
    std::unique_ptr<PathCom> before(path.Clone());

    UndoList undo;
    Float4x4 move;
    move.m[13] = 5.0f;
    EXPECT_EQ(path.TransformPoints(move, false, nullptr, &undo), 1);
    std::unique_ptr<PathCom> after(path.Clone());
    ASSERT_NE(undo.current, undo.head);
    EXPECT_STREQ(undo.current->GetName(), "Edit PathCom");
    EXPECT_EQ(undo.current->size, 156);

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
