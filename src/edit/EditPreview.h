// The preview editor: shows what an editor asked to have rendered.
#pragma once

#include "edit/StandInEditor.h"
#include "edit/ViewParams.h"

class EditPreview : public StandInEditor {
public:
    EditPreview();

    int32_t GetKind() const override { return EDITOR_KIND_PREVIEW; }
    void Activate() override;
    void Deactivate() override;

    // Takes the pane's view as the one to render.
    void SetViewFromPane(const ViewPane* pane);

    // The print preview is drawn on the GDI back end.
    bool printPreview = false;

    // ---- The request an editor fills before switching here ----
    int32_t requesterMode = 0;    // the edit mode to return to
    int32_t requesterLayout = 0;  // the frame's view layout to return to
    bool sequenceMode = false;
    bool printWhenDone = false;
    ViewParams firstView;
    ViewParams secondView;  // the right eye of a stereo pair
    EditKx* requester = nullptr;
    void* frameCallback = nullptr;
    bool askOutputSettings = false;
    intptr_t requestArgument = 0;
};
