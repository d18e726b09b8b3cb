// The title screen editor: the picture shown until the first editor takes over.
#pragma once

#include "edit/StandInEditor.h"

class EditTitle : public StandInEditor {
public:
    EditTitle();

    int32_t GetKind() const override { return EDITOR_KIND_TITLE; }
    void Activate() override;
    void Deactivate() override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

    // Events reach the title editor without a current pane.
    bool NeedsCurrentView() const override { return false; }
};
