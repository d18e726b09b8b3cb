// The sequence editor: the animation of a figure.
#pragma once

#include "edit/StandInEditor.h"

class EditSequence : public StandInEditor {
public:
    EditSequence();

    int32_t GetKind() const override { return EDITOR_KIND_SEQUENCE; }
    void Activate() override;
    void Deactivate() override;

    EditableScreen* GetScreen() override { return sequence; }
    void SetScreenFlag(bool flag) override;
    // The document being edited; null leaves none open.
    void SetSequence(EditableScreen* document);

    EditableScreen* sequence = nullptr;

    Clipboard* GetClipboard() override;
};
