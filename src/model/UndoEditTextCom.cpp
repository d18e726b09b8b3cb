/*
 * Takes back and repeats edits of a text component in two ways. UndoEditTextCom stores the full
 * state on both sides of an edit and writes one side back. UndoCharToTextCom stores a single key
 * and replays it on redo; its undo does the opposite of the key, which depends on the cursor
 * standing where the key left it.
 */
#include "model/UndoEditTextCom.h"

#include "model/TextCom.h"

UndoEditTextCom::UndoEditTextCom(TextCom* t) : UndoEditComRec(t)
{
    textBefore = textAfter = t->GetString();
    boldBefore = boldAfter = t->bold;
    italicBefore = italicAfter = t->italic;
    typefaceBefore = typefaceAfter = t->typeface;
    sizeBefore = sizeAfter = t->size;
    size = 156;
}

void UndoEditTextCom::CaptureAfter(ComRec* component)
{
    UndoEditComRec::CaptureAfter(component);
    if (component->kind != SHAPE_TEXT) return;
    auto* t = static_cast<TextCom*>(component);
    textAfter = t->GetString();
    boldAfter = t->bold;
    italicAfter = t->italic;
    typefaceAfter = t->typeface;
    sizeAfter = t->size;
}

bool UndoEditTextCom::Changed() const
{
    return CommonStateChanged(*this) || textBefore != textAfter || boldBefore != boldAfter ||
           italicBefore != italicAfter || typefaceBefore != typefaceAfter || sizeBefore != sizeAfter;
}

void UndoEditTextCom::Restore(bool after)
{
    if (component->kind != SHAPE_TEXT) return;
    auto* t = static_cast<TextCom*>(component);
    // The record keeps the style flags as 32-bit integers, the component as bytes, hence the
    // casts.
    t->bold = static_cast<uint8_t>(after ? boldAfter : boldBefore);
    t->italic = static_cast<uint8_t>(after ? italicAfter : italicBefore);
    t->SetTypeface((after ? typefaceAfter : typefaceBefore).c_str());
    t->size = after ? sizeAfter : sizeBefore;
    // The string goes last, so that style, typeface and size are already in place when the text is
    // set.
    t->SetString(after ? textAfter : textBefore);
}

int32_t UndoEditTextCom::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    Restore(false);
    return 1;
}

int32_t UndoEditTextCom::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Restore(true);
    return 1;
}

UndoCharToTextCom::UndoCharToTextCom(TextCom* t, int32_t typed)
    : UndoEditComRec(t), textComponent(t), code(typed)
{
    cursorBefore = cursorAfter = t->TextCursor;
    const std::u16string s = t->GetString();
    const auto cursor = static_cast<size_t>(t->TextCursor);
    // Must run before the key is applied, while the character is still there. In "abc" with the
    // cursor at 2, backspace saves 'b' (index 1) and delete saves 'c' (index 2). A negative cursor
    // turns into a huge size_t and fails both range tests.
    if (typed == TEXT_KEY_BACKSPACE && cursor >= 1 && cursor <= s.size())
        removedChar = s[cursor - 1];
    else if (typed == TEXT_KEY_DELETE && cursor < s.size())
        removedChar = s[cursor];
    size = 164;
}

int32_t UndoCharToTextCom::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    TextCom* t = textComponent;
    // The upper bound is inclusive because the cursor may stand behind the last character: three
    // characters allow 0 to 3.
    auto within = [t](int32_t c) { return c >= 0 && c <= t->GetCharCount(); };
    // Codes from 32 up inserted a character, which is the one just before the cursor.
    if (code >= 32) {
        if (t->TextCursor > 0) {
            --t->TextCursor;
            t->DeleteChar(t->TextCursor);
        }
    } else {
        // A key that removed nothing left removedChar at 0 and so types nothing back; just the
        // cursor is restored.
        if ((code == TEXT_KEY_BACKSPACE || code == TEXT_KEY_DELETE) && removedChar >= 32) {
            if (within(cursorAfter)) t->TextCursor = cursorAfter;
            t->TypeChar(removedChar);
        }
        if (within(cursorBefore)) t->TextCursor = cursorBefore;
    }
    t->Select();
    return 1;
}

int32_t UndoCharToTextCom::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    // Types at the present cursor, so it counts on Undo having put the cursor back where the key
    // was first typed.
    textComponent->TypeChar(code);
    textComponent->Select();
    return 1;
}
