// The preview editor: renders a view that another editor (the requester)
// asked for, through the current renderer, and shows the colour, alpha or
// depth image; the user prints it, saves it or renders again, and Close
// returns to the requester. The render may run on the render thread: the
// images and the progress record then stay alive, untouched by the GUI
// thread, until the render driver reports the render's end.
#pragma once

#include "edit/base/StandInEditor.h"
#include "model/ViewParams.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"

class ToolButton;
class TBBitmap24;
struct DrawRect;

// The states of a render.
enum PreviewState : int32_t {
    PREVIEW_IDLE = 0,
    PREVIEW_STARTING = 1,
    PREVIEW_RENDERING = 2,
    PREVIEW_FIRST_EYE = 3,
    PREVIEW_SECOND_EYE = 4,
    PREVIEW_COMPLETED = 6,
    PREVIEW_CANCELLING = 7,
    PREVIEW_HALTED = 8,
    PREVIEW_FINISHED = 10,  // the next handled event ends the preview
};

// The requester's frame callback in sequence mode: context, code (0 before
// the first frame, 1 a frame is done with the image slots as argument, 2 the
// end, 3 stopped), argument. Answering 2 to code 1 asks for the next frame.
using PreviewFrameCallback = int32_t (*)(void* context, int32_t code, void* argument);

class EditPreview : public StandInEditor {
public:
    EditPreview();
    ~EditPreview() override;

    int32_t GetKind() const override { return EDITOR_KIND_PREVIEW; }
    void Activate() override;
    void Deactivate() override;
    void ShowToolbar(int32_t scheme) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawWireView(drawer, pane); }
    // The preview shows an image, not a scene: no grid labels, axis letters
    // or view names over it.
    void DrawViewOverlay(Draw3D*, ViewPane*) override {}
    bool GetPreviewFlag() const override;
    bool SetPreviewFlag(bool flag) override;
    int32_t MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    bool KeyPress(ViewPane* pane, int32_t key, int32_t flags) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

    // ---- Requests ----
    // Takes the pane's view as the one to render, and stores it as the
    // project's view of its type.
    void SetViewFromPane(const ViewPane* pane);
    // The left pane's view, then the right pane's as the second view.
    void SetStereoViews(const ViewPane* left, const ViewPane* right);
    // The state of the tool toolbar's Pg. Setup button (2102): 0 up, 2
    // disabled.
    void SetPageSetupState(int32_t state) { pageSetupState = state; }

    // ---- Rendering ----
    // Starts the first render of a request (command 309, the script's render
    // statement). Answers true.
    bool BeginRender(ViewPane* pane);
    // Whether a render was started; a failed start leaves nothing rendering.
    bool StartRender();
    void SetState(int32_t newState);
    // The render driver's reports (1110 started, 1111 done, 1112 halted) and
    // Close (2101).
    void HandleRenderCommand(int32_t id);
    // Ends the preview: switches back to the requester.
    void Finish();
    void UpdateToolbar();
    // Saves the shown image (Save, 2104); the path written, empty when
    // nothing was.
    std::string SaveImage();
    void PrintImages();
    // Whether a render writes into the images now.
    bool IsRendering() const { return progress.rendering; }

    // ---- The image view (PreviewImageView.cpp) ----
    // The image of the channel; null when it is missing.
    TBBitmap24* CurrentImage() const;
    // The image of the channel as the pane draws it: also while a render
    // fills it, whose finished rows show as they come (the GUI thread only
    // reads it); null when it is missing.
    const TBBitmap24* DrawnImage() const;
    // The shown image's rectangle, centred in the pane, without the pan.
    void GetImageRect(DrawRect* out, const ViewPane* pane) const;
    // Keeps at least 10 pixels of the image inside the pane.
    void ClampPan(const DrawRect& view, const DrawRect& image);
    void DrawImageView(Draw3D* drawer, ViewPane* pane);
    void DrawPrintPage(Draw3D* drawer, ViewPane* pane);
    bool DragPan(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool flag);
    static int PanDragHook(int kind, int x, int y, int a, int b);
    // A right click: the trace log's scan-line range on that pixel.
    void PickPixel(ViewPane* pane, int32_t x, int32_t y);

    // ---- Fields ----
    RenderImages images;  // colour, alpha, depth
    bool printPreview = true;
    bool sequenceMode = false;
    bool printWhenDone = false;
    bool showing = false;
    bool slowRedraw = false;
    bool askOutputSettings = false;
    bool leaveOnFailure = false;
    int32_t channel = 1;  // 1 colour, 2 alpha, 3 depth
    int32_t requesterMode = 0;
    int32_t requesterLayout = 0;  // 17: the stereo pair
    ViewParams firstView;
    ViewParams secondView;  // the right eye of a stereo pair
    ViewPane* startPane = nullptr;
    intptr_t requestArgument = 0;
    EditKx* requester = nullptr;
    FrameSpec output;  // the frame spec actually rendered
    PreviewFrameCallback frameCallback = nullptr;
    RenderProgress progress;
    int32_t state = PREVIEW_IDLE;
    int32_t cancelAttempts = 0;
    int32_t panX = 0, panY = 0;
    int32_t result = 2;  // 2 rendering, 0 completed, 1 halted
    bool savedAnimate = false, savedShowIK = false, savedShowBones = false;
    int32_t pageSetupState = 2;
    // The images wait for the render's end before they go.
    bool dropImagesAtEnd = false;

    // Image slot i (0 colour, 1 alpha, 2 depth); none while a render runs,
    // which may be writing the slots from the render thread.
    TBBitmap24* Slot(int32_t i) const { return IsRendering() ? nullptr : images.slot[i].get(); }
    // The render's share done, on the status line's progress box.
    void ShowRenderProgress();

private:
    // Asks the requester to render the view into the images.
    bool RenderView(const ViewParams& view);
    void DropImages();
    void AfterCompleted();
    void FinishStep();
    void RestoreToggles();
    ToolButton* BuildToolbar();

    ToolButton* toolButtons = nullptr;
    int32_t builtScheme = -1;
    int32_t builtLarge = -1;
};

// The one drag of the pan: its owner and where it started.
struct PreviewPanDrag {
    EditPreview* owner = nullptr;
    int32_t startX = 0, startY = 0;
    int32_t pressPanX = 0, pressPanY = 0;
    int32_t movedPanX = 0, movedPanY = 0;
    bool moved = false;
};
extern PreviewPanDrag thePreviewPanDrag;
