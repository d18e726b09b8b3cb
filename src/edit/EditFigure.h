// The figure editor: the skeleton of a figure.
#pragma once

#include "edit/EditKx.h"

class EditFigure : public EditKx {
public:
    EditFigure();

    int32_t GetKind() const override { return EDITOR_KIND_FIGURE; }
    void Activate() override;
    void Deactivate() override;
    void ShowToolbar(int32_t scheme) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

    EditableScreen* GetScreen() override { return figure; }
    void SetScreenFlag(bool flag) override;
    // The document being edited; null leaves none open.
    void SetFigure(EditableScreen* document);

    EditableScreen* figure = nullptr;
};
