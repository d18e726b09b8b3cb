// The sequence editor: the animation of a figure.
#pragma once

#include "edit/EditKx.h"

class EditSequence : public EditKx {
public:
    EditSequence();

    int32_t GetKind() const override { return EDITOR_KIND_SEQUENCE; }
    void Activate() override;
    void Deactivate() override;
    void ShowToolbar(int32_t scheme) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

    EditableScreen* GetScreen() override { return sequence; }
    void SetScreenFlag(bool flag) override;
    // The document being edited; null leaves none open.
    void SetSequence(EditableScreen* document);

    EditableScreen* sequence = nullptr;

    Clipboard* GetClipboard() override;
};
