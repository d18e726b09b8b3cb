// The 2D editor (edit mode 2): a shell of one Front view filled with its
// colour and the coloured test box, with its own menu bar and caption. Every
// event and command goes to the editor base.
#pragma once

#include "edit/base/StandInEditor.h"

// The 2D view's fill, (120, 75, 205) as red, green, blue.
constexpr uint32_t kEdit2DBackground = 0x00CD4B78;

class Edit2D : public StandInEditor {
public:
    Edit2D();

    int32_t GetKind() const override { return EDITOR_KIND_2D; }
    void Activate() override;
    void Deactivate() override;
    // The editor has no tools, so no toolbar of its own.
    void ShowToolbar(int32_t scheme) override { (void)scheme; }
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawWireView(drawer, pane); }
};
