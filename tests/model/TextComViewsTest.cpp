// Drawing, bounds, the property dialog and the conversions of the text
// component.
#include "model/TextCom.h"

#include "dialogs/DialogLauncher.h"
#include "model/UndoEditTextCom.h"
#include "mesh/SimpleSolid.h"
#include "draw/ComponentDrawContext.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

namespace {

class TextViewsTest : public ComponentTest {
protected:
    // The cursor switch and the dialog responder are global, so both are reset here, or a later
    // test would inherit them.
    void TearDown() override
    {
        ShowTextCursor = false;
        SetDialogResponder({});
        ComponentTest::TearDown();
    }
};

// Indices (in d.calls) of the cursor drawings: each starts with MoveTo(-5, 0, 0).
std::vector<size_t> CursorCalls(const RecordingDrawer& d)
{
    // The full argument list is compared, so other moves are not taken for the cursor. Calls at a
    // depth other than 0 are left out.
    std::vector<size_t> out;
    for (size_t i = 0; i < d.calls.size(); ++i) {
        const DrawCall& c = d.calls[i];
        if (c.name == "MoveTo" && c.depth == 0 && c.args == std::vector<double>{-5, 0, 0}) out.push_back(i);
    }
    return out;
}

// Indices of the outside translations by x.
std::vector<size_t> TranslationsBy(const RecordingDrawer& d, float x)
{
    // The distance is compared within 1e-4 because the advance is a float and the recorded
    // argument a double. An x of 0 matches nothing, so translations that do not move the pen are
    // never counted.
    std::vector<size_t> out;
    for (size_t i = 0; i < d.calls.size(); ++i) {
        const DrawCall& c = d.calls[i];
        if (c.name == "TranslateV" && c.depth == 0 && !c.args.empty() && std::abs(c.args[0] - x) < 1e-4 && x != 0)
            out.push_back(i);
    }
    return out;
}

// A null group gives an empty list, so a caller can check the size without a null test of its own.
std::vector<ComRec*> Members(GroupCom* group)
{
    std::vector<ComRec*> out;
    for (ComRec* c = group ? group->GetChildComponents() : nullptr; c; c = c->NextComponent()) out.push_back(c);
    return out;
}

} // namespace

TEST_F(TextViewsTest, TheCursorIsDrawnWhereItStandsAndOnlyInTheSelectionPass)
{
    RecordingDrawer d;
    TextCom empty;
    empty.Draw(&d, 0, 31);
    EXPECT_EQ(CursorCalls(d).size(), 1u);  // an empty text shows where typing starts, even unselected

    TextCom t;
    t.SetString(u"AB");
    // Typing Left puts the cursor at 1, between A and B, for the checks on its position.
    t.TypeChar(TEXT_KEY_LEFT);
    const float firstAdvance = t.GetCharAdvance(0).x;
    struct Case {
        bool selected, showCursor;
        int pass;
        size_t cursors;
    } cases[] = {
        {true, true, 31, 1},
        {false, true, 31, 0},  // not highlighted
        {true, false, 31, 0},  // the tool is not on
        {true, true, 0, 0},    // a surface pass draws nothing
    };
    // Only the row with the text selected, the switch on and pass 31 draws a cursor. Changing one
    // condition at a time shows that each is needed. In the surface pass the whole recording must
    // stay empty, not just lack a cursor.
    for (const Case& c : cases) {
        d.ClearCalls();
        t.selected = c.selected;
        ShowTextCursor = c.showCursor;
        t.Draw(&d, 0, c.pass);
        ASSERT_EQ(CursorCalls(d).size(), c.cursors) << c.selected << c.showCursor << c.pass;
        if (c.pass != 31) {
            EXPECT_TRUE(d.calls.empty());
        }
    }

    // Cursor at 1: after the first advance, before the second.
    d.ClearCalls();
    t.selected = true;
    ShowTextCursor = true;
    t.Draw(&d, 0, 31);
    const size_t cursor = CursorCalls(d).at(0);
    // Character 0's advance is the translation to look for; the cursor must come later in the
    // recording than the first such move.
    const auto moves = TranslationsBy(d, firstAdvance);
    ASSERT_FALSE(moves.empty());
    EXPECT_LT(moves.front(), cursor);
    // Unequal counts would leave the pen's translations on the matrix stack for whatever is drawn
    // next.
    EXPECT_EQ(d.Count("PushMatrix"), d.Count("PopMatrix"));
    // The knot symbols of the glyphs stay hidden, and the switch comes back.
    EXPECT_FALSE(theComponentDrawContext.suppressKnots);

    // At the end, the cursor follows the last character.
    t.TypeChar(TEXT_KEY_END);
    d.ClearCalls();
    t.Draw(&d, 0, 31);
    ASSERT_EQ(CursorCalls(d).size(), 1u);
    // The last translation by B's advance must come before the cursor, or the cursor would stand
    // in front of B.
    EXPECT_GT(CursorCalls(d)[0], TranslationsBy(d, t.GetCharAdvance(1).x).back());

    d.ClearCalls();
    // Hiding wins over selection and the cursor switch, both of which are still on.
    t.hidden = 1;
    t.Draw(&d, 0, 31);
    EXPECT_TRUE(d.calls.empty());
}

TEST_F(TextViewsTest, BoundsFollowTheAdvancesOfEveryCharacterBlankIncluded)
{
    TextCom a, spaced;
    a.SetString(u"A");
    spaced.SetString(u"A A");
    float boxA[6], boxSpaced[6];
    ASSERT_TRUE(a.GetBoundsUnderMatrix(boxA, nullptr, false, false, false));
    ASSERT_TRUE(spaced.GetBoundsUnderMatrix(boxSpaced, nullptr, false, false, false));
    // The last A of "A A" starts after one A and one blank, so only the right edge moves, by this
    // amount. The box holds the minimum at indices 0 to 2 and the maximum at 3 to 5; the left edge
    // at 0 and the top at 4 stay as for a single A.
    const float shift = spaced.GetCharAdvance(0).x + spaced.GetCharAdvance(1).x;
    EXPECT_NEAR(boxSpaced[0], boxA[0], 1e-3);
    EXPECT_NEAR(boxSpaced[3], boxA[3] + shift, 1e-3);
    EXPECT_NEAR(boxSpaced[4], boxA[4], 1e-3);

    // The advance runs along the matrix's own x axis: turned a quarter about z
    // the text grows along y.
    Float4x4 turn;
    turn.RotateAboutAxis('Z', 3.14159265f / 2);
    float turned[6];
    ASSERT_TRUE(spaced.GetBoundsUnderMatrix(turned, &turn, false, false, false));
    // After the quarter turn, the width along x, index 3 minus 0, must reappear as the height
    // along y, index 4 minus 1.
    EXPECT_NEAR(turned[4] - turned[1], boxSpaced[3] - boxSpaced[0], 1e-2);

    float unused[6];
    EXPECT_FALSE(spaced.GetBoundsUnderMatrix(unused, nullptr, false, true, false));  // not selected
    // The text is hidden now, and with the third argument true a hidden text reports no bounds.
    spaced.hidden = 1;
    EXPECT_FALSE(spaced.GetBoundsUnderMatrix(unused, nullptr, true, false, false));
    TextCom empty;
    // Without characters there is nothing to bound, so the call returns false.
    EXPECT_FALSE(empty.GetBoundsUnderMatrix(unused, nullptr, false, false, false));
}

TEST_F(TextViewsTest, ThePropertyDialogRetypesOnOkAndRecordsTheEdit)
{
    TextCom t;
    t.SetString(u"A");
    UndoList undo;
    const char* shown = nullptr;
    // Stands in for the user: it changes the text directly, as the dialog would, and returns OK.
    // The changed fields take effect on the glyphs only when EditProperties retypes them.
    SetDialogResponder([&](const char* name, void* subject) {
        shown = name;
        auto* edited = static_cast<TextCom*>(subject);
        edited->size = 200;
        edited->bold = 1;
        return int(DIALOG_OK);
    });
    // The advance at size 100, kept to compare with the one after the edit and the one after undo.
    const float before = t.GetCharAdvance(0).x;
    undo.Begin("Properties");
    EXPECT_EQ(t.EditProperties(&undo), 1);
    undo.End();
    EXPECT_STREQ(shown, "EditTextCom");
    // Going from size 100 to 200 should roughly double the advance; the factor 1.5 leaves room for
    // what bold does to the width.
    EXPECT_GT(t.GetCharAdvance(0).x, before * 1.5f);  // the glyph was typed again at the new size
    undo.Undo(nullptr);
    EXPECT_EQ(t.size, 100);
    EXPECT_EQ(t.bold, 0);
    // Undo has to bring back the glyph data too, not only the size and bold fields.
    EXPECT_NEAR(t.GetCharAdvance(0).x, before, 1e-4);

    // Cancel changes nothing and records nothing.
    SetDialogResponder([](const char*, void*) { return int(DIALOG_CANCEL); });
    UndoList other;
    EXPECT_EQ(t.EditProperties(&other), 0);
    // The list's current entry is still its head, so the cancelled dialog added no record.
    EXPECT_EQ(other.current, other.head);
}

TEST_F(TextViewsTest, ANewTextTakesTheProjectDefaultFont)
{
    Project project;
    project.defaultFontSet = true;
    project.typeface = "DejaVu Sans";
    project.fontSize = 250;
    project.bold = true;
    Project* saved = CurrentProject;
    // The constructor reads the defaults, so the project needs to be current only while the text
    // is made. The old pointer is put back before the checks, and before the local project goes
    // away.
    CurrentProject = &project;
    TextCom t;
    CurrentProject = saved;
    EXPECT_EQ(t.typeface, "DejaVu Sans");
    EXPECT_EQ(t.size, 250);
    EXPECT_EQ(t.bold, 1);
    EXPECT_EQ(t.italic, 0);
}

TEST_F(TextViewsTest, ConvertToPathsMakesOnePathPerCharacterWithOutlines)
{
    Object object;
    TextCom t;
    t.SetString(u"A B");
    t.SetLayer(3);
    Placement placed;
    placed.origin = {5, 6, 7};
    t.SetBase(placed);
    // Starts as a non-null dummy so that the check below proves the call clears it even when it
    // converts nothing.
    ComRec* out = reinterpret_cast<ComRec*>(1);
    EXPECT_EQ(t.ConvertToPaths(&object, &out, false), 0);  // not selected
    EXPECT_EQ(out, nullptr);

    // The third argument is false, so the text must be selected before it is converted.
    t.Select();
    ASSERT_EQ(t.ConvertToPaths(&object, &out, false), 1);
    auto* group = static_cast<GroupCom*>(out);
    ASSERT_NE(group, nullptr);
    object.AddComponent(group);
    EXPECT_EQ(group->kind, SHAPE_GROUP);
    EXPECT_TRUE(PlacementNear(group->GetBase(), placed));
    EXPECT_EQ(group->layer, 3);
    const auto paths = Members(group);
    ASSERT_EQ(paths.size(), 2u);
    auto* second = static_cast<PathCom*>(paths[1]);
    EXPECT_EQ(second->kind, SHAPE_PATH);
    // Index 2 is B, since the blank is character 1 and has no path. All outlines of a character go
    // into one path as separate splines.
    EXPECT_EQ(second->splineCount, t.GetCharOutlineCount(2));
    EXPECT_EQ(second->Extendable, 0);
    // The path is placed relative to the group, so its x is the sum of the advances before it,
    // without the text's own origin of 5.
    EXPECT_NEAR(second->GetBase().origin.x, t.GetCharAdvance(0).x + t.GetCharAdvance(1).x, 1e-4);
    EXPECT_EQ(t.GetString(), u"A B");  // the text itself stays

    // Only blanks: no group, still done.
    TextCom blanks;
    blanks.SetString(u"  ");
    // This text is not selected; passing true as the third argument converts it all the same. The
    // result is 1 although no group comes out, so a caller must test the pointer too.
    EXPECT_EQ(blanks.ConvertToPaths(&object, &out, true), 1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(TextViewsTest, ConvertToMeshSamplesEveryOutlineIntoClosedPolylines)
{
    TextCom t;
    t.SetString(u"l l");
    t.SetLayer(9);
    ComRec* out = nullptr;
    // The object may be null here, and the true flag again stands in for a selection.
    ASSERT_EQ(t.ConvertToMesh(nullptr, &out, true), 1);
    std::unique_ptr<ComRec> made(out);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, SHAPE_MESH);
    EXPECT_TRUE(made->selected);
    // Layer 9 was asked for, but the mesh ends up on layer 7.
    EXPECT_EQ(made->layer, 7);
    const SimpleSolid& m = *made->mesh;
    EXPECT_EQ(m.faceCount, 0);
    // An open polyline would have one edge fewer than its points, so the equal numbers show that
    // every outline was closed.
    EXPECT_EQ(m.edgeCount - 1, m.pointCount);  // closed loops: one edge per point (edge 0 unused)
    // The second "l" lies one "l" and one blank further on.
    const float shift = t.GetCharAdvance(0).x + t.GetCharAdvance(1).x;
    Point3 first, moved;
    m.GetPoint(0, first);
    // Both letters are the same glyph and give the same number of points, so the second one's
    // first point lies halfway through the list.
    m.GetPoint(m.pointCount / 2, moved);
    EXPECT_NEAR(moved.x - first.x, shift, 1e-3);
}

TEST_F(TextViewsTest, ExtrudeMakesOneMeshPerCharacterAtThePen)
{
    Object object;
    TextCom t;
    t.SetString(u"I I");
    Placement placed;
    placed.origin = {1, 2, 3};
    t.SetBase(placed);
    GroupCom* group = t.BuildExtrusion(&object, Float4x4{}, 10.0f, 2, 0);
    ASSERT_NE(group, nullptr);
    object.AddComponent(group);
    // The group takes over the text's placement, and the meshes inside it are placed from there.
    EXPECT_NEAR(group->GetBase().origin.z, 3.0f, 1e-5);
    const auto meshes = Members(group);
    ASSERT_EQ(meshes.size(), 2u);
    for (ComRec* c : meshes) {
        EXPECT_EQ(c->kind, SHAPE_MESH);
        ASSERT_NE(c->mesh, nullptr);
        EXPECT_GT(c->mesh->faceCount, 0);
    }
    EXPECT_NEAR(meshes[1]->GetBase().origin.x, t.GetCharAdvance(0).x + t.GetCharAdvance(1).x, 1e-4);

    TextCom blanks;
    blanks.SetString(u" ");
    // A text of blanks yields null and not an empty group, so callers must check the result before
    // adding it.
    EXPECT_EQ(blanks.BuildExtrusion(&object, Float4x4{}, 10.0f, 2, 0), nullptr);
}
