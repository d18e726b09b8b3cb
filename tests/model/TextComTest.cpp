/*
 * Checks how a text component keeps its string, its cursor and its glyph outlines in step. All
 * characters share one outline list in which each owns a run, so ExpectConsistent can verify the
 * runs after an edit, whether it came from TypeChar, SetString, DeleteChar or Clone. Later tests
 * scale the text, which changes its whole-number size, and fill it, which turns characters with
 * outlines into meshes inside a group. Expected outline counts are asked of the glyph service at
 * run time, because they depend on the installed face.
 */
#include "model/TextCom.h"

#include "model/GlyphOutlines.h"
#include "model/UndoEditTextCom.h"
#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "model/Object.h"
#include "support/ComponentFixtures.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

namespace {

class TextComTest : public ComponentTest {};

// A code the typeface has no glyph for.
constexpr int32_t kNoGlyph = 0xFFFF;

// Asks the glyph service itself, since whether a code lacks a glyph depends on the installed face;
// the caller skips its test when this returns false.
bool ServiceHasNoGlyph(int32_t code)
{
    std::vector<std::unique_ptr<Bezier>> curves;
    float advance = 0;
    return !GetGlyphOutlines(static_cast<uint32_t>(code), "Arial", 100, 0, &curves, &advance);
}

// Size 100 is also the size a new text starts with, so the count can be compared with that of a
// typed character.
size_t GlyphCount(char16_t c)
{
    std::vector<std::unique_ptr<Bezier>> curves;
    float advance = 0;
    GetGlyphOutlines(c, "Arial", 100, 0, &curves, &advance);
    return curves.size();
}

// Every character's outlines follow the previous character's.
void ExpectConsistent(const TextCom& t)
{
    // The start expected for the coming character. With counts 2, 0 and 3 the starts must be 0, 2
    // and 2: a blank has the same start as its successor.
    int32_t next = 0;
    for (int32_t k = 0; k < t.GetCharCount(); ++k) {
        EXPECT_EQ(t.GetCharFirstOutline(k), next) << k;
        next += t.GetCharOutlineCount(k);
    }
    // The runs must also use up the list exactly, so an outline left behind by a deleted character
    // fails here.
    EXPECT_EQ(next, t.GetOutlineCount());
    for (int32_t i = 0; i < t.GetOutlineCount(); ++i) EXPECT_NE(t.GetOutline(i), nullptr);
}

} // namespace

TEST_F(TextComTest, TypingInsertsAtTheCursorWithTheOutlinesInCharacterOrder)
{
    TextCom t;
    ASSERT_TRUE(t.TypeChar('A'));
    // Moves the cursor from 1 back to 0, so B goes in before A and its outlines must push A's run
    // along.
    ASSERT_TRUE(t.TypeChar(TEXT_KEY_LEFT));
    ASSERT_TRUE(t.TypeChar('B'));
    EXPECT_EQ(t.GetString(), u"BA");
    EXPECT_EQ(t.TextCursor, 1);
    ASSERT_GT(GlyphCount('B'), 0u);
    EXPECT_EQ(t.GetCharFirstOutline(0), 0);
    EXPECT_EQ(t.GetCharOutlineCount(0), static_cast<int32_t>(GlyphCount('B')));
    EXPECT_EQ(t.GetCharFirstOutline(1), t.GetCharOutlineCount(0));
    ExpectConsistent(t);
    for (int32_t i = 0; i < t.GetOutlineCount(); ++i)
        for (int32_t k = 0; k < t.GetOutline(i)->knotCount; ++k) EXPECT_FALSE(t.GetOutline(i)->knots[size_t(k)].selected);

    // A blank has no outlines but still advances.
    ASSERT_TRUE(t.TypeChar(' '));
    // The cursor stood at 1, so the blank became character 1 and the text is now "B A".
    EXPECT_EQ(t.GetCharOutlineCount(1), 0);
    EXPECT_GT(t.GetCharAdvance(1).x, 0.0f);
    ExpectConsistent(t);

    // Removing B must also move the starts of the characters after it down by B's outline count.
    t.DeleteChar(0);
    EXPECT_EQ(t.GetString(), u" A");
    ExpectConsistent(t);
    EXPECT_EQ(t.GetCharCapacity(), 4);  // grown once from nothing: 0·3/2 + 4
}

TEST_F(TextComTest, EditingCodesReportWhetherTheyActed)
{
    TextCom t;
    t.SetString(u"ab");
    struct Step {
        int32_t code;
        bool acted;
        int32_t cursor;
        const char16_t* text;
    } steps[] = {
        {TEXT_KEY_RIGHT, false, 2, u"ab"},    {TEXT_KEY_DELETE, false, 2, u"ab"}, {TEXT_KEY_END, false, 2, u"ab"},
        {TEXT_KEY_HOME, true, 0, u"ab"},      {TEXT_KEY_LEFT, false, 0, u"ab"},   {TEXT_KEY_BACKSPACE, false, 0, u"ab"},
        {TEXT_KEY_DELETE, true, 0, u"b"},     {TEXT_KEY_END, true, 1, u"b"},      {TEXT_KEY_BACKSPACE, true, 0, u""},
        {-7, false, 0, u""},                  {31, false, 0, u""},
    };
    // The steps share one text, so each row starts from the state the row before left. SetString
    // puts the cursor at the end, 2, which is why Right, Delete and End do nothing at first.
    // Delete at 0 takes "a", End then moves to 1, and Backspace removes "b". The last two codes
    // are refused and leave the empty text alone.
    for (const Step& s : steps) {
        EXPECT_EQ(t.TypeChar(s.code), s.acted) << s.code;
        EXPECT_EQ(t.TextCursor, s.cursor) << s.code;
        EXPECT_EQ(t.GetString(), s.text) << s.code;
    }
    EXPECT_EQ(t.GetOutlineCount(), 0);
}

TEST_F(TextComTest, ACodeWithoutAGlyphInsertsNothingAndRecordsNothing)
{
    if (!ServiceHasNoGlyph(kNoGlyph)) GTEST_SKIP() << "the face has a glyph for the test code";
    TextCom t;
    t.SetString(u"x");
    UndoList undo;
    EXPECT_FALSE(t.TypeCharWithUndo(kNoGlyph, &undo));
    EXPECT_EQ(t.GetString(), u"x");
    EXPECT_EQ(t.TextCursor, 1);
    // With no Begin before the call, an undo list whose current entry is still its head shows that
    // nothing was recorded.
    EXPECT_EQ(undo.current, undo.head);

    // A real keystroke is recorded and undone.
    undo.Begin("Type");
    ASSERT_TRUE(t.TypeCharWithUndo('y', &undo));
    ASSERT_TRUE(undo.End());
    undo.Undo(nullptr);
    EXPECT_EQ(t.GetString(), u"x");
}

TEST_F(TextComTest, SetStringRebuildsAndCloneCopiesTheGlyphs)
{
    TextCom t;
    t.SetString(u"Hi there");
    // The argument is the text's own string, so the codes must survive the clearing of the old
    // contents.
    t.SetString(t.GetString());  // its own codes
    EXPECT_EQ(t.GetString(), u"Hi there");
    ExpectConsistent(t);
    std::unique_ptr<TextCom> copy(t.Clone());
    EXPECT_EQ(copy->GetString(), u"Hi there");
    EXPECT_EQ(copy->GetOutlineCount(), t.GetOutlineCount());
    // The clone needs outlines of its own; shared pointers would tie the two texts' lifetimes
    // together.
    EXPECT_NE(copy->GetOutline(0), t.GetOutline(0));
    EXPECT_EQ(copy->TextCursor, 0);
    ExpectConsistent(*copy);
    t.SetString(u"");
    EXPECT_EQ(t.GetCharCount(), 0);
    EXPECT_EQ(t.TextCursor, 0);
    EXPECT_EQ(t.GetOutlineCount(), 0);
}

TEST_F(TextComTest, ScalingKeepsTheSizeAtLeastOne)
{
    TextCom t;
    t.SetString(u"A");
    t.Select();
    struct Case {
        float factor;
        int32_t size;
    } cases[] = {{1.5f, 150}, {0.999f, 149}, {0.001f, 1}, {0.5f, 1}};
    // Each case scales the result of the one before, and the product is cut to a whole number: 100
    // by 1.5 is 150, 150 by 0.999 is 149.85 and gives 149. 149 by 0.001 would give 0 and is raised
    // to 1, and so is 1 by 0.5.
    for (const Case& c : cases) {
        Float4x4 m;
        m.At(0, 0) = m.At(1, 1) = m.At(2, 2) = c.factor;
        ASSERT_TRUE(t.ScaleSelected(m, nullptr));
        EXPECT_EQ(t.size, c.size) << c.factor;
        EXPECT_EQ(t.GetString(), u"A") << c.factor;
        EXPECT_GT(t.GetOutlineCount(), 0) << c.factor;
    }
}

class TextFillTest : public TextComTest {};

TEST_F(TextFillTest, FillMakesOneMeshPerCharacterWithOutlines)
{
    Object object;
    TextCom t;
    t.SetString(u"A B");
    std::unique_ptr<GroupCom> group(t.BuildFill(&object));
    ASSERT_NE(group, nullptr);
    int meshes = 0;
    Point3 lastOrigin;
    for (ComRec* c = group->GetChildComponents(); c; c = c->NextComponent()) {
        ++meshes;
        EXPECT_EQ(c->kind, SHAPE_MESH);
        ASSERT_NE(c->mesh, nullptr);
        EXPECT_GT(c->mesh->faceCount, 0);
        lastOrigin = c->GetBase().origin;
    }
    // "A B" has three characters, but the blank has no outlines and so makes no mesh.
    EXPECT_EQ(meshes, 2);
    // The blank still moves the pen, so B stands after the advances of both A and the blank.
    const float advances = t.GetCharAdvance(0).x + t.GetCharAdvance(1).x;
    EXPECT_NEAR(lastOrigin.x, advances, 1e-3);
    for (ComRec* c = group->GetChildComponents(); c;) {
        // Fetched before the move, because taking the component out of the group may change its
        // link.
        ComRec* next = c->NextComponent();
        object.MoveComponentOutOfGroup(c, group.get());
        c = next;
    }
}

class TextFillFailureTest : public HeadlessTest {};

TEST_F(TextFillFailureTest, AFailingCharacterLeavesTheObjectAsItWas)
{
    Object object;
    TextCom t;
    t.SetString(u"AB");
    // Flatten the second character's outlines so that it cannot be triangulated.
    for (int32_t i = t.GetCharFirstOutline(1); i < t.GetOutlineCount(); ++i)
        for (auto& k : t.GetOutline(i)->knots) k.value.y = 0.0f, k.value.z = 0.0f;
    // The knots were changed directly, so what each outline derives from them has to be brought up
    // to date before the fill reads it.
    for (int32_t i = t.GetCharFirstOutline(1); i < t.GetOutlineCount(); ++i) t.GetOutline(i)->Recompute();
    EXPECT_EQ(t.BuildFill(&object), nullptr);
    // The first character can be filled, so this also shows that its mesh does not stay behind in
    // the object when the second one fails.
    EXPECT_EQ(object.FirstComponent(), nullptr);
    EXPECT_EQ(object.container.components.Count(), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Malformed spline.\nCannot tesselate.");
}
