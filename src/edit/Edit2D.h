// The 2D editor.
#pragma once

#include "edit/EditKx.h"

class Edit2D : public EditKx {
public:
    Edit2D();

    int32_t GetKind() const override { return EDITOR_KIND_2D; }
    void Activate() override;
    void Deactivate() override;
    void ShowToolbar(int32_t scheme) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;
};
