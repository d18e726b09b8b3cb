/*
 * Checks the undo records of text and modifier components. One kind of text record holds the whole
 * text with its style, another a single keystroke with the cursor before and after it, and the
 * modifier's record holds the kind, its parameters and the sizes. Each is built before the change,
 * given the after state once the change is made, and then run in both directions on the same
 * component.
 */
#include "model/UndoEditModifierCom.h"
#include "model/UndoEditTextCom.h"

#include "model/ModifierCom.h"
#include "model/TextCom.h"
#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

namespace {

class UndoTextModifierTest : public ComponentTest {};

} // namespace

TEST_F(UndoTextModifierTest, TheWholeTextRoundTripsThroughItsRecord)
{
    TextCom t;
    t.SetString(u"AB");
    UndoEditTextCom record(&t);
    EXPECT_EQ(record.size, 156);
    t.bold = 1;
    t.size = 50;
    t.SetTypeface("Times New Roman");
    t.SetString(u"xyz");
    record.CaptureAfter(&t);
    EXPECT_TRUE(record.Changed());
    // Kept to show that the redo brings back the outlines of the new text and not just its string.
    const int32_t afterOutlines = t.GetOutlineCount();

    record.Undo(nullptr);
    EXPECT_EQ(t.GetString(), u"AB");
    EXPECT_EQ(t.bold, 0);
    EXPECT_EQ(t.size, 100);
    EXPECT_EQ(t.typeface, "Arial");
    record.Redo(nullptr);
    EXPECT_EQ(t.GetString(), u"xyz");
    EXPECT_EQ(t.bold, 1);
    EXPECT_EQ(t.size, 50);
    EXPECT_EQ(t.typeface, "Times New Roman");
    EXPECT_EQ(t.GetOutlineCount(), afterOutlines);
}

TEST_F(UndoTextModifierTest, KeystrokesUndoToTheCursorTheyStartedFrom)
{
    TextCom t;
    // The first three values after the label are the text, the cursor and the key code; the rest
    // are the text after the key, then the text and cursor after the undo.
    struct Case {
        const char* what;
        const char16_t* start;
        int32_t cursor;
        int32_t code;
        const char16_t* typed;
        const char16_t* undone;
        int32_t cursorUndone;
    } cases[] = {
        {"typed at the end", u"ab", 2, 'c', u"abc", u"ab", 2},
        {"typed in the middle", u"ab", 1, 'c', u"acb", u"ab", 1},
        {"backspace", u"ab", 2, TEXT_KEY_BACKSPACE, u"a", u"ab", 2},
        {"delete", u"ab", 0, TEXT_KEY_DELETE, u"b", u"ab", 0},
        {"home", u"ab", 2, TEXT_KEY_HOME, u"ab", u"ab", 2},
        // Text is 16-bit: codes above 127 are characters, not editing keys.
        {"typed 250", u"ab", 2, 250, u"ab\u00fa", u"ab", 2},
        {"typed a Cyrillic letter", u"ab", 1, 0x0416, u"a\u0416b", u"ab", 1},
        {"backspace over a Latin-1 letter", u"a\u00e9", 2, TEXT_KEY_BACKSPACE, u"a", u"a\u00e9", 2},
        {"delete of a character with a zero low byte", u"\u0100b", 0, TEXT_KEY_DELETE, u"b", u"\u0100b", 0},
        {"delete of a symbol", u"x\u263a", 1, TEXT_KEY_DELETE, u"x", u"x\u263a", 1},
    };
    for (const Case& c : cases) {
        t.SetString(std::u16string(c.start));
        // Set after the string, because the cursor is a position in that text. The component is
        // shared by all the cases, so each one has to set both.
        t.TextCursor = c.cursor;
        // Built before the key is handled, while the old text and cursor are still there. For 'c'
        // typed at 1 in "ab" the text becomes "acb", and the undo must give "ab" with the cursor
        // at 1 again.
        UndoCharToTextCom record(&t, c.code);
        EXPECT_EQ(record.size, 164);
        ASSERT_TRUE(t.TypeChar(c.code)) << c.what;
        // Known only once TypeChar has moved the cursor, so it is filled in by hand before the
        // undo.
        record.cursorAfter = t.TextCursor;
        EXPECT_EQ(t.GetString(), c.typed) << c.what;
        record.Undo(nullptr);
        EXPECT_EQ(t.GetString(), c.undone) << c.what;
        EXPECT_EQ(t.TextCursor, c.cursorUndone) << c.what;
        EXPECT_TRUE(t.selected) << c.what;
        record.Redo(nullptr);
        EXPECT_EQ(t.GetString(), c.typed) << c.what;
    }
}

TEST_F(UndoTextModifierTest, AModifierEditRestoresKindParametersAndSizes)
{
    ModifierCom c;
    UndoEditModifierCom record(&c);
    EXPECT_EQ(record.size, 204 + 8);
    // The component starts with a taper, so the edit changes the kind as well as the sizes.
    auto* bend = CreateModifier(FindModifierKind("bend"));
    bend->SetParameter(1, 45);
    c.SetModifier(bend);
    c.SetLength(20);
    c.SetDiameter(4);
    c.SetSegments(3);
    record.CaptureAfter(&c);
    EXPECT_TRUE(record.Changed());

    record.Undo(nullptr);
    EXPECT_EQ(c.modifier->GetKindId(), FindModifierKind("taper"));
    EXPECT_EQ(c.length, 50.0f);
    EXPECT_EQ(c.diameter, 10.0f);
    EXPECT_EQ(c.segments, 10);
    EXPECT_EQ(c.modifier->length, 50.0f);
    // The modifier keeps a length and radius of its own, which must follow the component. The
    // radius is half the diameter: 10 / 2 = 5 here, and 4 / 2 = 2 after the redo.
    EXPECT_EQ(c.modifier->radius, 5.0f);
    record.Redo(nullptr);
    EXPECT_EQ(c.modifier->GetKindId(), FindModifierKind("bend"));
    EXPECT_EQ(c.modifier->GetParameter(1), 45.0f);
    EXPECT_EQ(c.length, 20.0f);
    EXPECT_EQ(c.modifier->radius, 2.0f);
    EXPECT_EQ(c.segments, 3);
}

TEST_F(UndoTextModifierTest, ScalingRecordsOnlyRealChanges)
{
    ModifierCom c;
    c.Select();
    UndoList undo;
    // Scaling by the identity still reports success, so only the list shows that nothing was
    // recorded.
    ASSERT_TRUE(c.ScaleSelected(Float4x4{}, &undo));
    EXPECT_EQ(undo.current, undo.head);
    Float4x4 twice;
    twice.At(0, 0) = twice.At(1, 1) = twice.At(2, 2) = 2.0f;
    undo.Begin("Scale");
    ASSERT_TRUE(c.ScaleSelected(twice, &undo));
    ASSERT_TRUE(undo.End());
    // The length was 50 and is doubled; the undo must bring back both the length and the diameter.
    EXPECT_EQ(c.length, 100.0f);
    undo.Undo(nullptr);
    EXPECT_EQ(c.length, 50.0f);
    EXPECT_EQ(c.diameter, 10.0f);
}
