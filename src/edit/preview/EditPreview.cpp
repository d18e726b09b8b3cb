/*
 * Runs a render or print preview for another editor, the requester, and shows the images it makes.
 * Commands enter through HandleCommand, which drives a state machine by way of SetState and
 * HandleRenderCommand; StartRender prepares the frame spec and progress record, and RenderView
 * passes them to the requester. Reports of the render come back as commands (started, progress,
 * done, halted), and done leads to idle, the next movie frame, printing or the second stereo eye.
 * The render may run on its own thread, so the images are not cleared, nor a new render begun,
 * while one is running. The finished state is picked up at the end of HandleCommand, where Finish
 * returns to the requester's mode.
 */
#include "edit/preview/EditPreview.h"

#include "anim/scene/Scene.h"
#include "app/AppState.h"
#include "app/EditMode.h"
#include "app/FilePaths.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "edit/base/EditorMenus.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "app/Printing.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/ToolbarStates.h"
#include "app/ToolbarWindow.h"
#include "dialogs/FrameSpecDialogs.h"
#include "edit/base/EditKxViews.h"
#include "edit/base/ViewPane.h"
#include "edit/base/ToolColumnBuilder.h"
#include "foundation/OSLayer.h"
#include "model/Bitmap.h"
#include "model/BmpFile.h"
#include "model/EditableScreen.h"
#include "model/ImageFiles.h"
#include "model/Project.h"
#include "model/SubDivisionCom.h"
#include "render/Renderer.h"

#include <algorithm>

namespace {

// Null while there is no OS layer, so callers test the result before use.
OSutils* Utils() { return OS() ? OS()->utils.get() : nullptr; }

// Without a frame or an OS layer the command is dropped silently.
void SendToFrame(int32_t id, intptr_t parameter = 0)
{
    if (OSutils* utils = Utils(); utils && theFrame) utils->SendCommandTo(theFrame, id, parameter);
}

void PostToFrame(int32_t id, intptr_t parameter = 0)
{
    if (OSutils* utils = Utils(); utils && theFrame) utils->PostCommandTo(theFrame, id, parameter);
}

void StatusProgressOff()
{
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) status->progressShown = false;
}

// The requester's document re-checks its components for the render's level
// of detail (and back for editing).
void SetRenderingFlag(EditKx* requester, bool on)
{
    theRenderingFlag = on;
    if (!requester) return;
    if (EditableScreen* document = requester->GetScreen()) document->CheckRenderRebuild();
}

// One row of the toolbar table. The rows are laid out top to bottom in table order, and the kind
// decides whether the button gets an up command.
struct PreviewButton {
    const char* text;
    int32_t command;
    int32_t kind;
};
constexpr PreviewButton kPreviewButtons[] = {
    {"Close", CMD_PREVIEW_CLOSE, TB_PUSH},
    {"Pg. Setup", CMD_PREVIEW_PAGE_SETUP, TB_PUSH},
    {"Print", CMD_FILE_PRINT, TB_PUSH},
    {"Image", CMD_PREVIEW_IMAGE, TB_PUSH},
    {"Save", CMD_PREVIEW_SAVE, TB_PUSH},
    {"Color Ch.", CMD_PREVIEW_COLOR_CHANNEL, TB_RADIO},
    {"Alpha Ch.", CMD_PREVIEW_ALPHA_CHANNEL, TB_RADIO},
    {"Depth Ch.", CMD_PREVIEW_DEPTH_CHANNEL, TB_RADIO},
};
constexpr int32_t kPreviewButtonWidth = 61;

// The depth image's range outside the scene editor when there is no
// project to take it from.
constexpr float kProjectDepthNear = 10.0f, kProjectDepthFar = 10000.0f;

// The Mode menu's item of an edit mode; 0 for the others.
int32_t ModeItem(int32_t mode)
{
    switch (mode) {
    case EDIT_OBJECT: return CMD_MODE_OBJECT;
    case EDIT_2D: return CMD_MODE_2D;
    case EDIT_BROWSER: return CMD_MODE_BROWSER;
    case EDIT_FIGURE: return CMD_MODE_FIGURE;
    case EDIT_SEQUENCE: return CMD_MODE_SEQUENCE;
    case EDIT_SCENE: return CMD_MODE_SCENE;
    default: return 0;
    }
}
// BuildToolbar steps 25 per row, which leaves a gap of 6 below each button of this height; a
// change here needs that step changed too.
constexpr int32_t kPreviewButtonHeight = 19;

} // namespace

EditPreview::EditPreview() {}

EditPreview::~EditPreview()
{
    // A render still running writes into these images: it is stopped and
    // waited for before they go.
    if (IsRendering()) {
        // The abort is requested before the join; the other way round the join would wait for the
        // whole picture.
        progress.abortRequested = true;
        JoinRenderThread();
    }
    DropImages();
    // The tool column holds a bare pointer to this list, so it must let go before the list is
    // freed. A column that shows another editor's buttons is left as it is.
    if (ToolbarWindow* tools = ToolListCache::Column(); tools && toolButtons && tools->buttons == toolButtons)
        tools->buttons = nullptr;
    FreeToolButtonList(toolButtons);
    toolButtons = nullptr;
}

// Clears the images, or puts it off while a render is writing into them: the flag is then honoured
// by the done or halted report, provided the preview is no longer showing.
void EditPreview::DropImages()
{
    if (IsRendering()) {
        dropImagesAtEnd = true;
        return;
    }
    images.Clear();
    dropImagesAtEnd = false;
}

// ---- Activation and toolbar ----

void EditPreview::Activate()
{
    // The clay flag of the four panes is read before EnterMode and written back after it, so
    // entering the preview does not change how the panes are drawn.
    bool clay[4];
    for (int i = 0; i < 4; i++) {
        ViewPane* pane = GetViewPane(i);
        clay[i] = pane && pane->clay;
    }
    EnterMode();
    for (int i = 0; i < 4; i++)
        if (ViewPane* pane = GetViewPane(i)) pane->clay = clay[i];
    InstallMenuBar(theMenus.previewBar);
    // This must come before UpdateToolbar, which sets no button states unless the column already
    // shows this editor's list.
    ShowToolbar(static_cast<int32_t>(theSettings.colorScheme));
    DropImages();
    const char* caption = printPreview ? "Print Preview:" : "Render Preview:";
    if (theFrame) {
        theFrame->SetTitleText(caption);
        if (StatusWindow* status = theFrame->GetStatusWindow()) status->SetTitle(caption);
    }
    UpdateToolbar();
    showing = true;
    SetPreviewFlag(false);
    // Until a first picture has been completed, a render that fails to start closes the preview;
    // AfterCompleted clears this, and later failures then fall back to idle.
    leaveOnFailure = true;
    state = PREVIEW_IDLE;
}

void EditPreview::Deactivate()
{
    // With a render still running this just marks the images; clearing the showing flag next is
    // what lets the end report drop them.
    DropImages();
    showing = false;
    LeaveMode();
}

// Builds the linked button list from the table and returns its head. The caller owns it and frees
// it with FreeToolButtonList.
ToolButton* EditPreview::BuildToolbar()
{
    ToolButton* first = nullptr;
    // Points at the pointer to fill next, first the head and then the last button's next field, so
    // the list keeps table order without a special case for the first button.
    ToolButton** link = &first;
    int32_t row = 0;
    for (const PreviewButton& entry : kPreviewButtons) {
        auto* button = new ToolButton(entry.kind, kPreviewButtonWidth, kPreviewButtonHeight, entry.text, -1);
        button->downCommand = entry.command;
        button->upCommand = entry.kind == TB_PUSH ? entry.command : 0;
        // The row number gives the height: row 0 lies at 6, row 1 at 31 and the last, row 7, at
        // 181.
        button->MoveTo(0, 6 + 25 * row++);
        *link = button;
        link = &button->next;
    }
    return first;
}

// Puts the button list into the tool column, building it again when there is none yet or when the
// colour scheme or button size differs from the one it was built for.
void EditPreview::ShowToolbar(int32_t scheme)
{
    const int32_t large = theSettings.largeToolbarButtons ? 1 : 0;
    if (!toolButtons || scheme != builtScheme || large != builtLarge) {
        if (ToolbarWindow* tools = ToolListCache::Column(); tools && toolButtons && tools->buttons == toolButtons)
            tools->buttons = nullptr;
        FreeToolButtonList(toolButtons);
        builtScheme = scheme;
        builtLarge = large;
        toolButtons = BuildToolbar();
    }
    toolbarScheme = scheme;
    if (ToolbarWindow* tools = ToolListCache::Column()) {
        tools->buttons = toolButtons;
        // Wrapping at the width of one button fits the layout of BuildToolbar, which puts all
        // buttons at x 0.
        tools->wrapWidth = kPreviewButtonWidth;
        tools->scroll = 0;
        tools->rightClicksAllowed = false;
        tools->Layout();
    }
}

// Brings button states and the chosen channel in line with the images that exist. It is called
// after whatever changes the images, the render state or the channel. State 2 disables a button.
void EditPreview::UpdateToolbar()
{
    const int32_t locked = (IsRendering() || sequenceMode) ? 2 : 0;
    if (!CurrentImage()) {
        // The chosen channel has no image, so the first one present is taken, in the order colour,
        // alpha, depth; with no image at all it goes back to colour. This runs even when the
        // toolbar is not shown.
        channel = Slot(0) ? 1 : Slot(1) ? 2 : Slot(2) ? 3 : 1;
    }
    ToolbarWindow* tools = ToolListCache::Column();
    if (!tools || !toolButtons || tools->buttons != toolButtons) return;
    // Page setup is open to a print preview alone; a render preview keeps it disabled.
    tools->SetButtonState(CMD_PREVIEW_PAGE_SETUP, printPreview ? locked : 2);
    tools->SetButtonState(CMD_FILE_PRINT, locked);
    tools->SetButtonState(CMD_PREVIEW_SAVE, locked);
    tools->SetButtonState(CMD_PREVIEW_IMAGE, locked);
    for (int32_t i = 0; i < 3; i++) tools->SetButtonState(CMD_PREVIEW_COLOR_CHANNEL + i, Slot(i) ? 0 : 2);
    // The channel commands must directly follow CMD_PREVIEW_SAVE in the order colour, alpha,
    // depth. Channel 2, for example, gives the alpha command here and is image slot 1, since slots
    // count from 0.
    tools->SetRadio(CMD_PREVIEW_COLOR_CHANNEL, CMD_PREVIEW_DEPTH_CHANNEL, CMD_PREVIEW_SAVE + channel, -1);
    // SetRadio's "other" state keeps a missing image's button disabled.
    for (int32_t i = 0; i < 3; i++)
        if (i + 1 != channel) tools->SetButtonState(CMD_PREVIEW_COLOR_CHANNEL + i, Slot(i) ? 0 : 2);
}

void EditPreview::ShowRenderProgress()
{
    StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr;
    if (!status) return;
    status->progressShown = true;
    status->progress = progress.lastPercent;
    // Drawn at once, so the percentage moves on while the render goes on.
    theFrame->DrawStatusWindow();
}

// ---- Requests ----

void EditPreview::SetViewFromPane(const ViewPane* pane)
{
    if (!pane) return;
    firstView.Assign(pane->view);
    ViewParams* stored = nullptr;
    if (project && project->GetViewpoint(&stored, theViewPanes.editingMode, pane->view.viewType) && stored)
        stored->Assign(pane->view);
}

// The left eye goes through SetViewFromPane and so is stored in the project as well; the right eye
// is just copied. A null right pane keeps the earlier second view.
void EditPreview::SetStereoViews(const ViewPane* left, const ViewPane* right)
{
    SetViewFromPane(left);
    if (right) secondView.Assign(right->view);
}

// The flag is kept in the requester, not here. StartRender clears it, and AfterCompleted reads it
// to end a sequence early.
bool EditPreview::GetPreviewFlag() const { return requester ? requester->GetPreviewFlag() : false; }

// Returns the flag passed in, even when there is no requester to keep it.
bool EditPreview::SetPreviewFlag(bool flag)
{
    if (requester) requester->SetPreviewFlag(flag);
    return flag;
}

// ---- Rendering ----

bool EditPreview::BeginRender(ViewPane* pane)
{
    // Finish switches this off again, so a render begun here has to end in the finished state for
    // the document to return to its editing detail.
    SetRenderingFlag(requester, true);
    savedAnimate = animate;
    if (sequenceMode) {
        // The sequence callback gets a step number: 0 before the first frame, 1 with the images of
        // each completed frame, 2 at the end, and 3 after that when the preview flag is set.
        if (frameCallback) frameCallback(requester, 0, nullptr);
        askOutputSettings = false;
    }
    startPane = pane;
    state = PREVIEW_STARTING;
    // The result stays 2 while the render is under way; it becomes 0 on completion and 1 when the
    // render is halted.
    result = 2;
    // Pass 2 is the second eye, whose output and progress are already set up; StartRender would
    // begin again with the first. A failed start shows in the state, not in the return value.
    if (progress.stereoPass != 2 && !StartRender()) SetState(leaveOnFailure ? PREVIEW_FINISHED : PREVIEW_IDLE);
    return true;
}

// Chooses the frame spec, completes it from the project or scene, may ask the user, and starts the
// first view. False means nothing is rendering, and the caller picks the state to go to.
bool EditPreview::StartRender()
{
    // One render at a time: the images and the progress record are the
    // running render's until it ends.
    if (IsRendering() || RenderInProgress()) return false;
    // A movie renders by the movie's spec, whose depth range its set-up took
    // from the scene.
    FrameSpec& spec = printPreview ? PrintImageSpec : sequenceMode ? MovieImageSpec : OutputImageSpec;
    const bool plain = !printPreview && !sequenceMode;
    const bool sceneEditor = requesterMode == EDIT_SCENE;
    if (sequenceMode) {
    } else if (sceneEditor) {
        spec.depthNear = 50.0f;
        spec.depthFar = 10000.0f;
    } else {
        // The project's depth range, the one its views clip to.
        spec.depthNear = project ? project->nearClip : kProjectDepthNear;
        spec.depthFar = project ? project->farClip : kProjectDepthFar;
    }
    // A render of the scene editor is cleared to its scene's background for
    // this render only: the settings keep their own colour.
    const uint32_t keptBackground = spec.background;
    Scene* scene = sceneEditor && project ? static_cast<Scene*>(project->currentScene) : nullptr;
    if (scene && !sequenceMode) spec.background = scene->backgroundColour;
    // The spec is a program-wide setting that borrows the project's size for a plain render. With
    // settings of 800 x 600 and a project of 640 x 480, the dialog opens at 640 x 480 and the
    // settings return to 800 x 600 afterwards.
    const int32_t keptWidth = spec.width, keptHeight = spec.height;
    auto putBack = [&] {
        if (plain) spec.SetSize(keptWidth, keptHeight);
        if (scene && !sequenceMode) spec.background = keptBackground;
    };
    if (plain && project) spec.SetSize(project->imageSize.width, project->imageSize.height);
    // Declining the dialog leaves the project untouched, because its size is written back further
    // down; the borrowed values must still be put back.
    if (askOutputSettings && RunFrameSpecDialog(spec) != 1) {
        putBack();
        return false;
    }
    // The size chosen in the dialog belongs to the project, which is marked modified when it
    // really differs.
    if (plain && project) {
        if (spec.width != project->imageSize.width || spec.height != project->imageSize.height)
            project->SetModified(true);
        project->imageSize.width = spec.width;
        project->imageSize.height = spec.height;
    }
    // The renderer's limit is applied after the project has taken its size. With a limit of 2048,
    // a chosen width of 4096 stays in the project while the picture is made 2048 wide.
    if (Renderer* renderer = CurrentRenderer) {
        spec.width = std::min(spec.width, renderer->maxWidth);
        spec.height = std::min(spec.height, renderer->maxHeight);
    }
    // The render works from this copy, which is why the shared spec can be put back while a
    // threaded render is still running. The copy has to be taken before putBack.
    output.Assign(spec);
    if (requester) requester->SetPreviewFlag(false);
    // The record is reset first and then filled; the owner and flags set below belong to this
    // render.
    progress.Reset();
    progress.owner = this;
    progress.paneTag = requestArgument;
    progress.suppressDisplay = (theSettings.guiSettings & (1u << 14)) != 0;
    slowRedraw = progress.suppressDisplay;
    if (requesterLayout == 17) {
        // Both eyes go into one image: its width must split evenly.
        progress.stereoPass = 1;
        // Clearing the lowest bit makes the width even, so 641 becomes 640. Both limits are even
        // too, so clamping cannot make it odd again.
        output.width = std::clamp(spec.width & ~1, 20, 16384);
    } else {
        progress.stereoPass = 0;
    }
    const bool started = RenderView(firstView);
    putBack();
    redrawViews = true;
    // Nothing was started, so no later start report may be taken for a first eye.
    if (!started) progress.stereoPass = 0;
    UpdateToolbar();
    return started;
}

// Starts one view with the prepared output and progress record; StartRender uses it for the first
// view and the done report for the second eye. Without a requester it fails.
bool EditPreview::RenderView(const ViewParams& view)
{
    if (!requester) return false;
    // A render on the GUI thread that was stopped did start: its halt
    // report follows.
    const bool started =
        requester->RenderPreview(&view, &output, &theViewOptions.output, &images, true, true, &progress) ||
        progress.abortRequested;
    // A refused install or a renderer that made nothing leaves nothing
    // rendering behind it.
    if (!started) progress.rendering = false;
    return started;
}

// Enters a state and does the work that belongs to it, which may lead straight on to another
// state: completed, for instance, ends in idle or finished before this returns, unless another
// movie frame is to follow.
void EditPreview::SetState(int32_t newState)
{
    switch (newState) {
    case PREVIEW_IDLE:
    case PREVIEW_RENDERING:
    case PREVIEW_FIRST_EYE:
    case PREVIEW_SECOND_EYE:
        state = newState;
        break;
    case PREVIEW_STARTING:
        state = PREVIEW_STARTING;
        result = 2;
        if (progress.stereoPass != 2 && !StartRender()) SetState(leaveOnFailure ? PREVIEW_FINISHED : PREVIEW_IDLE);
        break;
    case PREVIEW_COMPLETED: {
        state = PREVIEW_COMPLETED;
        result = 0;
        SetStatusLeft("%s", "Render complete");
        if (progress.rayCount > 0)
            SetStatusRight("init=%.2f, render=%.2f, rays=%lld", progress.setupSeconds, progress.renderSeconds,
                           static_cast<long long>(progress.rayCount));
        else
            SetStatusRight("init=%.2f, render=%.2f", progress.setupSeconds, progress.renderSeconds);
        StatusProgressOff();
        // The redraw is just noted here; HandleCommand invalidates the frame once, after the
        // command has been dealt with.
        redrawViews = true;
        UpdateToolbar();
        AfterCompleted();
        break;
    }
    case PREVIEW_CANCELLING:
        // Repeated requests arrive here too, but the abort and its messages are given once. The
        // counter starts at 0 and is raised on every request, so the first two wait for the halt
        // report and the third gives up with a message and finishes.
        if (state != PREVIEW_CANCELLING) {
            state = PREVIEW_CANCELLING;
            cancelAttempts = 0;
            progress.abortRequested = true;
            SetStatusLeft("%s", "Render canceled by user");
            SetStatusRight("%s", "");
            StatusProgressOff();
        }
        if (++cancelAttempts > 2) {
            ShowMessage("Unable to halt render.");
            SetState(PREVIEW_FINISHED);
        }
        break;
    case PREVIEW_HALTED:
        state = PREVIEW_HALTED;
        result = 1;
        break;
    case PREVIEW_FINISHED: FinishStep(); break;
    default: break;
    }
}

// Decides what follows a completed picture: the next frame of a sequence, printing and leaving, or
// staying in the preview for the user.
void EditPreview::AfterCompleted()
{
    if (sequenceMode) {
        UpdateToolbar();
        // A callback result of 2 asks for another frame. The next start is posted rather than
        // called, so this call returns between frames and a long sequence does not nest deeper and
        // deeper.
        if (!GetPreviewFlag() && frameCallback && frameCallback(requester, 1, &images) == 2) {
            if (OSutils* utils = Utils()) utils->PumpMessages();
            PostToFrame(CMD_RENDER_STARTING);
        } else {
            SetState(PREVIEW_FINISHED);
        }
        return;
    }
    if (printWhenDone) {
        PrintImages();
        SetState(PREVIEW_FINISHED);
        return;
    }
    SetState(PREVIEW_IDLE);
    leaveOnFailure = false;
}

// Tells a sequence's callback that it is over and marks the preview finished. The return to the
// requester is left to the end of HandleCommand.
void EditPreview::FinishStep()
{
    if (sequenceMode && frameCallback) {
        frameCallback(requester, 2, nullptr);
        if (GetPreviewFlag()) frameCallback(requester, 3, nullptr);
        PostToFrame(CMD_STOP);
    }
    progress.stereoPass = 0;
    state = PREVIEW_FINISHED;
}

// Moves the state on from the render's own reports and from a close request. A report that does
// not fit the current state changes nothing there.
void EditPreview::HandleRenderCommand(int32_t id)
{
    switch (id) {
    case CMD_RENDER_STARTED:
        // A start report that arrives after a cancel is ignored, so it cannot turn the cancelling
        // state back into a running one.
        if (state == PREVIEW_STARTING) {
            const int32_t pass = progress.stereoPass;
            state = pass == 1 ? PREVIEW_FIRST_EYE : pass == 2 ? PREVIEW_SECOND_EYE : PREVIEW_RENDERING;
        }
        break;
    case CMD_RENDER_DONE:
        if (dropImagesAtEnd && !showing) DropImages();
        if (state == PREVIEW_RENDERING) {
            SetState(PREVIEW_COMPLETED);
        } else if (state == PREVIEW_FIRST_EYE) {
            // The first eye is done. Setting pass 2 before entering the starting state keeps that
            // state from calling StartRender, so the images with the first eye stay and the second
            // view is added directly.
            progress.stereoPass = 2;
            SetState(PREVIEW_STARTING);
            if (!RenderView(secondView)) SetState(leaveOnFailure ? PREVIEW_FINISHED : PREVIEW_IDLE);
        } else if (state == PREVIEW_SECOND_EYE) {
            // Pass 3 stands while the completed state is handled; afterwards 0 makes the next
            // request start from the first view again.
            progress.stereoPass = 3;
            SetState(PREVIEW_COMPLETED);
            progress.stereoPass = 0;
        } else if (state == PREVIEW_CANCELLING) {
            state = PREVIEW_HALTED;
            result = 1;
        }
        break;
    case CMD_RENDER_HALTED:
        if (dropImagesAtEnd && !showing) DropImages();
        if (state == PREVIEW_CANCELLING) {
            state = PREVIEW_HALTED;
            result = 1;
            SetState(PREVIEW_FINISHED);
        }
        break;
    case CMD_PREVIEW_CLOSE:
        // With nothing running the preview closes at once; otherwise the render is asked to stop,
        // and the halt report finishes the preview.
        if (state == PREVIEW_IDLE || state == PREVIEW_COMPLETED) SetState(PREVIEW_FINISHED);
        else if (state != PREVIEW_FINISHED) SetState(PREVIEW_CANCELLING);
        break;
    default: break;
    }
    UpdateToolbar();
}

// Undoes a change to the animate switch since BeginRender saved it, and sets the toolbar button to
// match.
void EditPreview::RestoreToggles()
{
    if (animate != savedAnimate) {
        animate = savedAnimate;
        theGlobalToolbar.Set(CMD_ANIMATE, animate ? 1 : 0);
        redrawViews = true;
    }
}

// Hands control back to the requester: editing detail first, then its edit mode and menu mark,
// then the animate switch. The returned command goes out last, when all of that is in place.
void EditPreview::Finish()
{
    SetRenderingFlag(requester, false);
    if (theGraphicsWindow && (CurrentEditMode() == EDIT_TITLE || CurrentEditMode() != requesterMode) && theFrame) {
        theFrame->SetEditMode(requesterMode, false);
        CheckModeMenu(ModeItem(requesterMode));
        theFrame->Invalidate(nullptr);
    }
    RestoreToggles();
    SendToFrame(CMD_PREVIEW_RETURNED);
}

// ---- Output ----

void EditPreview::PrintImages()
{
    SetStatusRight("%s", "");
    static const char* const kTexts[] = {"Printing color image", "Printing alpha image", "Printing depth image"};
    plat::Window* owner = theFrame ? theFrame->GetHwnd() : nullptr;
    for (int i = 0; i < 3; i++) {
        if (!images.slot[i]) continue;
        SetStatusLeft("%s", kTexts[i]);
        if (theFrame) theFrame->DrawStatusWindow();
        PrintBitmap(owner, images.slot[i].get(), PrintImageSpec.border);
    }
    SetStatusLeft("%s", "Print complete");
    if (theFrame) theFrame->DrawStatusWindow();
}

// Saves the image of the chosen channel and returns the path written. The result is empty when the
// dialog is declined, there is no image or writing fails.
std::string EditPreview::SaveImage()
{
    if (RunFileImageSpecDialog() != 1) return std::string();
    const FrameSpec& spec = ProgramImageFileSpec();
    const TBBitmap24* image = CurrentImage();
    if (!image) return std::string();
    // The spec's file name comes first, then its output name, then plain "image".
    std::string name = !spec.fileName.empty() ? spec.fileName : spec.outputName;
    if (name.empty()) name = "image";
    const std::string resolved = ResolveImagePath(name.c_str());
    const float dpi = static_cast<float>(spec.pixelDensity);
    if (spec.formatJpg) {
        // The extension follows the chosen format whatever the name had: pic.bmp saved as JPEG
        // becomes pic.jpg. JPEG is tested before PNG, and BMP is what remains when neither is set.
        const std::string path = ChangeFileExtension(resolved.c_str(), "jpg");
        return WriteFileJPEG(*image, path, spec.quality, dpi) ? path : std::string();
    }
    if (spec.formatPng) {
        const std::string path = ChangeFileExtension(resolved.c_str(), "png");
        return WriteFilePNG(*image, path, spec.fileAlpha, dpi) ? path : std::string();
    }
    const std::string path = ChangeFileExtension(resolved.c_str(), "bmp");
    return WriteFileBMP(*image, path, dpi) ? path : std::string();
}

// ---- Events ----

int32_t EditPreview::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (!event) return 0;
    int32_t handled = 1;
    switch (event->kind) {
    case WE_COMMAND:
        switch (event->code) {
        case CMD_FILE_PRINT_PREVIEW: break;
        case CMD_FILE_PRINT:
            if (IsRendering()) break;
            // This prints the colour image whichever channel is shown, and then leaves the
            // preview.
            PrintBitmap(theFrame ? theFrame->GetHwnd() : nullptr, images.colour(), PrintImageSpec.border);
            SetState(PREVIEW_FINISHED);
            break;
        case CMD_BEGIN_RENDER: BeginRender(pane); break;
        case CMD_RENDER_IMAGE:
        case CMD_PREVIEW_IMAGE:
            // A second render would write into the images the first one fills.
            if (IsRendering() || RenderInProgress()) break;
            // A render asked for by the user opens the settings dialog first; a sequence turns
            // this off in BeginRender, so its frames do not stop to ask.
            askOutputSettings = true;
            startPane = pane;
            SetState(PREVIEW_STARTING);
            break;
        case CMD_RENDER_PROGRESS:
            UpdateToolbar();
            // A report still queued when the render was cancelled shows
            // nothing: the cancel has switched the progress box off.
            if (IsRendering() && (state == PREVIEW_RENDERING || state == PREVIEW_FIRST_EYE ||
                                  state == PREVIEW_SECOND_EYE)) {
                ShowRenderProgress();
                // The render thread may not touch the windows: its reports
                // are what redraws the rows it has finished so far.
                if (progress.threaded && !slowRedraw && !progress.suppressDisplay && theGraphicsWindow)
                    theGraphicsWindow->Invalidate(nullptr);
            }
            break;
        case CMD_RENDER_STARTING: SetState(PREVIEW_STARTING); break;
        case CMD_RENDER_STARTED:
        case CMD_RENDER_DONE:
        case CMD_RENDER_HALTED:
        case CMD_PREVIEW_CLOSE: HandleRenderCommand(event->code); break;
        case CMD_STOP:
            // Stop ends a render in progress; otherwise the player's.
            if (IsRendering() || state == PREVIEW_RENDERING || state == PREVIEW_FIRST_EYE ||
                state == PREVIEW_SECOND_EYE) {
                HandleRenderCommand(CMD_PREVIEW_CLOSE);
                break;
            }
            handled = EditKx::HandleCommand(event, pane);
            break;
        case CMD_PREVIEW_PAGE_SETUP:
            RunPageSetup(theFrame ? theFrame->GetHwnd() : nullptr);
            if (theFrame) theFrame->Invalidate(nullptr);
            break;
        case CMD_PREVIEW_SAVE:
            if (!IsRendering()) SaveImage();
            break;
        case CMD_PREVIEW_COLOR_CHANNEL:
        case CMD_PREVIEW_ALPHA_CHANNEL:
        case CMD_PREVIEW_DEPTH_CHANNEL: {
            ToolbarWindow* tools = ToolListCache::Column();
            bool down = false;
            if (tools && tools->FindButton(event->code) && tools->GetButtonDown(event->code, &down)) {
                const int32_t wanted = event->code - CMD_PREVIEW_SAVE;
                // The channel changes if the button went down and its image exists. Otherwise the
                // channel stays, and UpdateToolbar lights the button of the current one again.
                if (down && Slot(wanted - 1)) {
                    channel = wanted;
                    tools->SetRadio(CMD_PREVIEW_COLOR_CHANNEL, CMD_PREVIEW_DEPTH_CHANNEL, event->code, 0);
                }
                UpdateToolbar();
            }
            redrawViews = true;
            break;
        }
        default: handled = EditKx::HandleCommand(event, pane); break;
        }
        break;
    case WE_BUTTON_DOWN:
        if (thePopupMenuActive) return 0;
        // For a mouse event the code carries x and the extra value y.
        MouseDown(pane, event->code, static_cast<int32_t>(event->extra), event->buttons, true);
        break;
    case WE_KEY: handled = KeyPress(pane, event->code, static_cast<int32_t>(event->extra)) ? 1 : 0; break;
    case WE_INIT_MENU: UpdateEditorMenus(this); break;
    default: return EditKx::HandleCommand(event, pane);
    }
    if (redrawViews) {
        redrawViews = false;
        if (theFrame) theFrame->Invalidate(nullptr);
    }
    ApplyRefreshFlags();
    if (state == PREVIEW_FINISHED) {
        // The state is reset before Finish runs, so a command that comes back here while Finish
        // sends its own does not finish a second time.
        state = PREVIEW_IDLE;
        Finish();
    }
    return handled;
}
