// The preview editor: shows what an editor asked to have rendered.
#pragma once

#include "edit/StandInEditor.h"
#include "edit/ViewParams.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"

class EditPreview : public StandInEditor {
public:
    EditPreview();

    int32_t GetKind() const override { return EDITOR_KIND_PREVIEW; }
    void Activate() override;
    void Deactivate() override;
    // The preview shows an image, not a scene: no grid labels, axis letters
    // or view names over it.
    void DrawViewOverlay(Draw3D*, ViewPane*) override {}

    // Takes the pane's view as the one to render, and stores it as the
    // project's view of its type.
    void SetViewFromPane(const ViewPane* pane);
    // The left pane's view, then the right pane's as the second view.
    void SetStereoViews(const ViewPane* left, const ViewPane* right);
    // The state of the tool toolbar's Pg. Setup button (2102): 0 up, 2
    // disabled; the preview's toolbar shows it.
    void SetPageSetupState(int32_t state) { pageSetupState = state; }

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
    int32_t pageSetupState = 0;

    // ---- What a render fills ----
    FrameSpec output;     // the specification actually rendered
    RenderImages images;  // colour, alpha, depth
};
