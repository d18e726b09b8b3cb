// The preview editor: shows what an editor asked to have rendered.
#pragma once

#include "edit/StandInEditor.h"

class EditPreview : public StandInEditor {
public:
    EditPreview();

    int32_t GetKind() const override { return EDITOR_KIND_PREVIEW; }
    void Activate() override;
    void Deactivate() override;

    // The print preview is drawn on the GDI back end.
    bool printPreview = false;
};
