// Undo records of the text component: "Edit TextCom" keeps the whole text state
// (string, style, typeface, size) and rebuilds the glyphs from it;
// "Edit CharToTextCom" keeps one typed code with the cursor before and after.
#pragma once

#include "model/UndoEditPrimitives.h"

#include <string>

class TextCom;

class UndoEditTextCom : public UndoEditComRec {
public:
    explicit UndoEditTextCom(TextCom* text);

    const char* GetName() const override { return "Edit TextCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    void CaptureAfter(ComRec* component) override;
    bool Changed() const;

    std::u16string textBefore, textAfter;
    int32_t boldBefore, boldAfter;
    int32_t italicBefore, italicAfter;
    std::string typefaceBefore, typefaceAfter;
    int32_t sizeBefore, sizeAfter;

private:
    void Restore(bool after);
};

class UndoCharToTextCom : public UndoEditComRec {
public:
    UndoCharToTextCom(TextCom* text, int32_t code);

    const char* GetName() const override { return "Edit CharToTextCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    TextCom* textComponent;  // not owned; the same as component
    // Full codes: a character 32..65535 or a negative editing key.
    int32_t code;
    // The character a backspace or delete took away; 0 for none.
    int32_t removedChar = 0;
    int32_t cursorBefore, cursorAfter;
};
