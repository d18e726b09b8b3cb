// The preview editor: shows what an editor asked to have rendered.
#pragma once

#include "edit/EditKx.h"

class EditPreview : public EditKx {
public:
    EditPreview();

    int32_t GetKind() const override { return EDITOR_KIND_PREVIEW; }
    void Activate() override;
    void Deactivate() override;
    void ShowToolbar(int32_t scheme) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

    // The print preview is drawn on the GDI back end.
    bool printPreview = false;
};
