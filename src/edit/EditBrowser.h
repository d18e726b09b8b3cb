// The browser editor: thumbnails of the project's objects.
#pragma once

#include "edit/EditKx.h"

class EditBrowser : public EditKx {
public:
    EditBrowser();

    int32_t GetKind() const override { return EDITOR_KIND_BROWSER; }
    void Activate() override;
    void Deactivate() override;
    void ShowToolbar(int32_t scheme) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;
};
