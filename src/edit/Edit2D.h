// The 2D editor.
#pragma once

#include "edit/StandInEditor.h"

class Edit2D : public StandInEditor {
public:
    Edit2D();

    int32_t GetKind() const override { return EDITOR_KIND_2D; }
    void Activate() override;
    void Deactivate() override;
};
