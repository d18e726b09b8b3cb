// The preview editor driven through the program's frame on the headless back
// end, over a fake renderer that writes its image row by row (on the render
// thread or on the GUI thread): the render states, Close while rendering,
// saving, the render pumps and the guards that keep the images alive.
#include "app/ShellFixture.h"

#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDocuments.h"

#include "app/MenuBars.h"
#include "app/MouseDrag.h"
#include "app/ProjectFiles.h"
#include "app/RenderPumps.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "draw/soft/Draw3DGDI.h"
#include "edit/preview/EditPreview.h"
#include "edit/scene/EditScene.h"
#include "edit/preview/PreviewImageView.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "foundation/Trace.h"
#include "mesh/SimpleSolid.h"
#include "model/Bitmap.h"
#include "model/ImageTestSupport.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SubDivisionCom.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// The "Tool Tips" bit of "GUI.Settings".
constexpr uint32_t kToolTipsBit = 1u << 9;

// A drawer that lets a render leave the GUI thread, or not.
class ThreadingDrawer : public Draw3D {
public:
    bool threads = false;
    bool CanRenderOnThread() override { return threads; }
};

// Fills the colour image of the installed size one row at a time through the
// output's writer, reporting each row and stopping when asked, unless it
// is made to ignore the stop.
class FakeRenderer : public Renderer {
public:
    FakeRenderer(bool threads, int rowMicroseconds, bool ignoresAbort = false)
        : Renderer("Fake", &threading), rowDelay(rowMicroseconds), ignoresAbort(ignoresAbort)
    {
        threading.threads = threads;
    }
    bool ReadImage() override
    {
        const int w = width, h = height;
        widths.push_back(w);
        auto* owner = progress ? static_cast<EditPreview*>(progress->owner) : nullptr;
        statesAtStart.push_back(owner ? owner->state : -1);
        std::vector<uint8_t> row(size_t(w) * 4);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                uint8_t* p = row.data() + size_t(x) * 4;
                p[0] = 10, p[1] = uint8_t(y), p[2] = uint8_t(x), p[3] = 255;
            }
            if (output && output->WriteColourRow) output->WriteColourRow(output.get(), row.data(), 0, w - 1, y, 0);
            rowsWritten++;
            if (rowDelay) std::this_thread::sleep_for(std::chrono::microseconds(rowDelay));
            if (progress) {
                progress->Update(0, w, y, 0);
                if (progress->abortRequested && !ignoresAbort) return false;
            }
        }
        return true;
    }

    ThreadingDrawer threading;
    int rowDelay;
    bool ignoresAbort;
    std::vector<int> widths;
    std::vector<int> statesAtStart;
    std::atomic<int> rowsWritten{0};
};

int upkeepPaints = 0;

class RefusingRenderer : public Renderer {
public:
    RefusingRenderer() : Renderer("Refuser", nullptr) {}
    bool Install(const FrameSpec*) override { return false; }
};

class PreviewEditor : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        plat::ResetMenus();
        folder = MakeTempFolder();
        savedOutput = OutputImageSpec;
        ASSERT_NE(Build(800, 600), nullptr);
        BuildMenuBars();
        SetCurrentProject(NewUntitledProject());
        theFrame->SetEditMode(EDIT_OBJECT, true);
        graphics = theGraphicsWindow;
        editor = graphics->currentEditor;
        preview = graphics->previewEditor.get();
        ASSERT_TRUE(editor && preview);
        theSettings.image.current = folder;
    }
    void TearDown() override
    {
        JoinRenderThread();
        DrainQueue();
        DeleteAllRenderers();
        OutputImageSpec = savedOutput;
        // A render leaves the program in its rendering state until the
        // preview is closed, which these tests do not always do: the next
        // test of the process must start in the editing state.
        theRenderingFlag = false;
        while (CurrentProject) CloseProject(CurrentProject);
        DestroyMenuBars();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        ShellTest::TearDown();
    }
    FakeRenderer* Use(FakeRenderer* renderer)
    {
        RegisterRenderer(renderer);
        return renderer;
    }
    // Waits for the render thread's end and hands its reports to the editor;
    // again while a report started another render (the second eye).
    void FinishRenders()
    {
        for (int round = 0; round < 10; round++) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (RenderInProgress() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_FALSE(RenderInProgress());
            JoinRenderThread();
            DrainQueue();
            if (!RenderInProgress()) return;
        }
    }
    void Command(int32_t id)
    {
        plat::PostMessage(theFrame->GetHwnd(), plat::WM_COMMAND, static_cast<plat::WPARAM>(id), 0);
        DrainQueue();
    }
    bool Waiting(uint32_t message, plat::WPARAM wParam = 0, bool remove = false)
    {
        struct Want {
            uint32_t message;
            plat::WPARAM wParam;
        } want{message, wParam};
        plat::Message msg;
        return plat::PeekMessageIf(
            msg,
            [&](const plat::Message& m) {
                return m.message == want.message && (want.wParam == 0 || (m.wParam & 0xFFFF) == want.wParam);
            },
            remove ? plat::PM_REMOVE : plat::PM_NOREMOVE);
    }

    std::string folder;
    FrameSpec savedOutput;
    GraphicsWindow* graphics = nullptr;
    EditKx* editor = nullptr;
    EditPreview* preview = nullptr;
};

} // namespace

// A render from the stereo layout renders both eyes into one image whose
// width is even, passing through the first-eye and second-eye states.
TEST_F(PreviewEditor, StereoRenderPassesBothEyesAtAnEvenWidth)
{
    FakeRenderer* renderer = Use(new FakeRenderer(true, 0));
    CurrentProject->imageSize = {101, 40};
    theFrame->viewLayout = 17;
    editor->StartRenderPreview(false, 0);
    EXPECT_EQ(CurrentEditMode(), EDIT_PREVIEW);
    FinishRenders();
    EXPECT_EQ(renderer->statesAtStart, (std::vector<int>{PREVIEW_FIRST_EYE, PREVIEW_SECOND_EYE}));
    EXPECT_EQ(renderer->widths, (std::vector<int>{100, 100}));
    EXPECT_EQ(preview->state, PREVIEW_IDLE);
    EXPECT_EQ(preview->result, 0);
    EXPECT_EQ(preview->progress.stereoPass, 0);
    ASSERT_NE(preview->images.colour(), nullptr);
    EXPECT_EQ(preview->images.colour()->width, 100);
    EXPECT_EQ(CurrentEditMode(), EDIT_PREVIEW);  // the result stays until Close
    Command(CMD_PREVIEW_CLOSE);
    EXPECT_EQ(CurrentEditMode(), EDIT_OBJECT);
}

// Close while rendering only cancels; the preview ends when the renderer
// says it halted.
TEST_F(PreviewEditor, CloseWhileRenderingCancelsAndEndsWhenTheRenderHalts)
{
    FakeRenderer* renderer = Use(new FakeRenderer(true, 2000));
    CurrentProject->imageSize = {40, 2000};
    editor->StartRenderPreview(false, 0);
    ASSERT_TRUE(preview->IsRendering());
    EXPECT_EQ(preview->state, PREVIEW_RENDERING);
    Command(CMD_PREVIEW_CLOSE);
    EXPECT_EQ(preview->state, PREVIEW_CANCELLING);
    EXPECT_EQ(CurrentEditMode(), EDIT_PREVIEW);
    FinishRenders();
    EXPECT_LT(renderer->rowsWritten, 2000);
    EXPECT_EQ(preview->result, 1);
    EXPECT_EQ(CurrentEditMode(), EDIT_OBJECT);
}

// A renderer that does not stop: the third Close ends the preview anyway,
// and the images it still writes stay alive until it reports its end (the
// sanitizers watch the writes).
TEST_F(PreviewEditor, ImagesOutliveAPreviewLeftWhileTheRendererWrites)
{
    FakeRenderer* renderer = Use(new FakeRenderer(true, 300, true));
    CurrentProject->imageSize = {64, 600};
    editor->StartRenderPreview(false, 0);
    ASSERT_TRUE(preview->IsRendering());
    while (renderer->rowsWritten == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Answer(plat::IDOK);
    Command(CMD_PREVIEW_CLOSE);
    Command(CMD_PREVIEW_CLOSE);
    Command(CMD_PREVIEW_CLOSE);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Unable to halt render.");
    EXPECT_EQ(CurrentEditMode(), EDIT_OBJECT);
    EXPECT_TRUE(RenderInProgress());
    EXPECT_NE(preview->images.colour(), nullptr);
    // Nothing may start a render into the same images meanwhile.
    editor->HandleBaseCommand(CMD_RENDER_IMAGE, 0, graphics->currentPane);
    EXPECT_EQ(CurrentEditMode(), EDIT_OBJECT);
    FinishRenders();
    EXPECT_EQ(renderer->rowsWritten, 600);
    EXPECT_EQ(renderer->widths.size(), 1u);
    ASSERT_NE(preview->images.colour(), nullptr);
    EXPECT_EQ(preview->images.colour()->Row(599)[1], uint8_t(599));
    // Once it has ended a render starts again.
    editor->StartRenderPreview(false, 0);
    EXPECT_EQ(CurrentEditMode(), EDIT_PREVIEW);
    FinishRenders();
    EXPECT_EQ(renderer->widths.size(), 2u);
}

// While a threaded render runs, commands that switch editor or project, close
// it or exit are refused; Exit waits for the render's end, which it asks for.
TEST_F(PreviewEditor, EditorAndProjectSwitchesWaitForTheRender)
{
    Use(new FakeRenderer(true, 2000));
    CurrentProject->imageSize = {40, 3000};
    editor->StartRenderPreview(false, 0);
    ASSERT_TRUE(preview->IsRendering());
    Project* project = CurrentProject;
    for (int32_t id : {101, 103, 301, 305, 306}) {
        SCOPED_TRACE(id);
        Command(id);
        EXPECT_EQ(CurrentEditMode(), EDIT_PREVIEW);
        EXPECT_EQ(CurrentProject, project);
    }
    // Render Image is greyed: a second render would write into the same images.
    EXPECT_FALSE(plat::Headless().ChooseMenuItem(theShell.mainWindow, CMD_RENDER_IMAGE));
    Command(CMD_FILE_EXIT);
    EXPECT_TRUE(preview->progress.abortRequested);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RenderInProgress() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    JoinRenderThread();
    EXPECT_TRUE(Waiting(plat::WM_CLOSE, 0, true));  // the close comes back for the main loop
}

// A renderer that cannot install: a message, nothing left rendering, and the
// preview goes back to the requester.
TEST_F(PreviewEditor, AFailedInstallReportsNoRender)
{
    RegisterRenderer(new RefusingRenderer);
    Answer(plat::IDOK);
    editor->StartRenderPreview(false, 0);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().text.find("Renderer::Install() failed:"), std::string::npos);
    EXPECT_FALSE(preview->IsRendering());
    EXPECT_FALSE(RenderInProgress());
    EXPECT_EQ(CurrentEditMode(), EDIT_OBJECT);
}

// Save with an empty file name writes "image.bmp" in the image folder, and
// ImageMagick reads the preview's pixels back from it.
TEST_F(PreviewEditor, SaveWithoutANameWritesImageBmpInTheImageFolder)
{
    Use(new FakeRenderer(true, 0));
    CurrentProject->imageSize = {24, 16};
    editor->StartRenderPreview(false, 0);
    FinishRenders();
    ASSERT_NE(preview->images.colour(), nullptr);
    OutputImageSpec.fileName.clear();
    OutputImageSpec.outputName.clear();
    OutputImageSpec.formatJpg = OutputImageSpec.formatPng = false;
    plat::Headless().QueueDialogActions({plat::DialogAction::PressButton(1)});
    Command(CMD_PREVIEW_SAVE);
    const std::string path = folder + "/image.bmp";
    ASSERT_TRUE(std::filesystem::exists(path));
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string rgb = RunTool("convert '" + path + "' -depth 8 rgb:-");
    const TBBitmap24& image = *preview->images.colour();
    ASSERT_EQ(rgb.size(), size_t(24 * 16 * 3));
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 24; x++) {
            const uint8_t* p = image.Row(15 - y) + (image.bitsPerPixel / 8) * x;  // stored bottom-up, as BGR(A)
            const size_t at = (size_t(y) * 24 + x) * 3;
            ASSERT_EQ(uint8_t(rgb[at]), p[2]);
            ASSERT_EQ(uint8_t(rgb[at + 1]), p[1]);
            ASSERT_EQ(uint8_t(rgb[at + 2]), p[0]);
        }
}

// During a render on the GUI thread the pumps throw away an Undo waiting in
// the queue, hand Stop (11022) to the editor, which stops the render, and
// leave the middle button for the main loop.
TEST_F(PreviewEditor, GuiThreadRenderPumpsDropEditsAndPassStop)
{
    // Half a second in all: the pumps run every 50 ms.
    FakeRenderer* renderer = Use(new FakeRenderer(false, 1000));
    CurrentProject->imageSize = {40, 500};
    plat::PostMessage(theFrame->GetHwnd(), plat::WM_COMMAND, CMD_EDIT_UNDO, 0);
    plat::PostMessage(theFrame->GetHwnd(), plat::WM_COMMAND, CMD_STOP, 0);
    plat::PostMessage(graphics->GetHwnd(), plat::WM_MBUTTONDOWN, 0, plat::MakeLParam(5, 5));
    plat::PostMessage(graphics->GetHwnd(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MakeLParam(5, 5));
    editor->PrepareRenderPreview(false, 0);
    theFrame->SetEditMode(EDIT_PREVIEW, false);
    WinEvent start;
    start.kind = WE_COMMAND;
    start.code = CMD_BEGIN_RENDER;
    preview->HandleCommand(&start, graphics->currentPane);
    EXPECT_LT(renderer->rowsWritten, 500);
    EXPECT_FALSE(Waiting(plat::WM_COMMAND, CMD_EDIT_UNDO));
    EXPECT_FALSE(Waiting(plat::WM_COMMAND, CMD_STOP));
    EXPECT_FALSE(Waiting(plat::WM_LBUTTONDOWN));
    EXPECT_TRUE(Waiting(plat::WM_MBUTTONDOWN, 0, true));
    DrainQueue();  // the driver's report that the render halted
    EXPECT_EQ(preview->result, 1);
    EXPECT_EQ(CurrentEditMode(), EDIT_OBJECT);
}

// A close request or a quit arriving during a GUI-thread render stays queued
// for the main loop, and the render is cancelled first.
TEST_F(PreviewEditor, CloseDuringAGuiThreadRenderWaitsAndCancels)
{
    // Half a second in all: the pumps run every 50 ms.
    FakeRenderer* renderer = Use(new FakeRenderer(false, 1000));
    CurrentProject->imageSize = {40, 500};
    plat::RegisterClass("PreviewUpkeep", [](plat::Window*, uint32_t message, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
        if (message == plat::WM_PAINT) upkeepPaints++;
        return 0;
    });
    plat::Window* other = plat::CreateWindow("PreviewUpkeep", "", nullptr, plat::Rect{0, 0, 10, 10}, true);
    upkeepPaints = 0;
    plat::PostMessage(theShell.mainWindow, plat::WM_CLOSE, 0, 0);
    plat::PostQuitMessage(3);
    plat::PostMessage(other, plat::WM_PAINT, 0, 0);
    editor->PrepareRenderPreview(false, 0);
    theFrame->SetEditMode(EDIT_PREVIEW, false);
    WinEvent start;
    start.kind = WE_COMMAND;
    start.code = CMD_BEGIN_RENDER;
    preview->HandleCommand(&start, graphics->currentPane);
    EXPECT_LT(renderer->rowsWritten, 500);
    EXPECT_EQ(upkeepPaints, 1);  // other windows are painted meanwhile
    EXPECT_TRUE(Waiting(plat::WM_CLOSE, 0, true));
    EXPECT_TRUE(Waiting(plat::WM_QUIT, 0, true));
    EXPECT_TRUE(IsWindow(theShell.mainWindow));
}

// The pan drag puts the Tool Tips option back as it found it, whatever an
// earlier drag left saved.
TEST_F(PreviewEditor, PanDragKeepsTheToolTipsOption)
{
    Use(new FakeRenderer(true, 0));
    CurrentProject->imageSize = {100, 80};
    editor->StartRenderPreview(false, 0);
    FinishRenders();
    ViewPane* pane = graphics->currentPane;
    ASSERT_NE(pane, nullptr);
    theSettings.guiSettings |= kToolTipsBit;
    theFrame->savedTooltips = false;
    DrawRect r;
    preview->GetImageRect(&r, pane);
    const int x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
    const int height = graphics->height;
    for (int step = 1; step <= 3; step++)
        plat::PostMessage(graphics->GetHwnd(), plat::WM_MOUSEMOVE, plat::MK_LBUTTON,
                          plat::MakeLParam(x + 10 * step, height - 1 - (y + 5 * step)));
    plat::PostMessage(graphics->GetHwnd(), plat::WM_LBUTTONUP, 0, plat::MakeLParam(x + 30, height - 1 - (y + 15)));
    EXPECT_EQ(preview->MouseDown(pane, x, y, 1, true), 1);
    EXPECT_EQ(preview->panX, 30);
    EXPECT_EQ(preview->panY, 15);
    EXPECT_NE(theSettings.guiSettings & kToolTipsBit, 0u);
    // Beside the image nothing drags.
    EXPECT_EQ(preview->MouseDown(pane, pane->left + 1, pane->bottom + 1, 1, true), 0);
}

// A right click picks the pixel for the trace log; beside the image it
// switches the range off.
TEST_F(PreviewEditor, RightClickPicksThePixel)
{
    ViewPane* pane = graphics->currentPane;
    ASSERT_NE(pane, nullptr);
    DrawRect r;
    preview->GetImageRect(&r, pane);
    preview->MouseDown(pane, r.left, r.bottom, 3, true);
    EXPECT_TRUE(theTraceSettings.rangeOn);
    EXPECT_EQ(theTraceSettings.xMin, 0);
    EXPECT_EQ(theTraceSettings.yMax, 0);
    preview->MouseDown(pane, r.left - 1, r.bottom, 3, true);
    EXPECT_FALSE(theTraceSettings.rangeOn);
}

// The pan keeps 10 pixels of the image inside the pane.
TEST(PreviewImageView, PanKeepsTenPixelsInside)
{
    EditPreview preview;
    const DrawRect view{0, 0, 200, 100}, image{50, 20, 150, 80};  // 100 x 60
    struct Case {
        int x, y, wantX, wantY;
    } cases[] = {{0, 0, 0, 0}, {1000, 0, 140, 0}, {-1000, 1000, -140, 70}, {10, -79, 10, -70}};
    for (const Case& c : cases) {
        preview.panX = c.x, preview.panY = c.y;
        preview.ClampPan(view, image);
        EXPECT_EQ(preview.panX, c.wantX);
        EXPECT_EQ(preview.panY, c.wantY);
    }
}

// The page keeps a 10-pixel border on the axis that limits it and is
// centred on the other; a wide image fills the printable width. A paper of
// no size (no printer) is measured as the default paper, never divided by.
TEST(PreviewImageView, PageLayout)
{
    const DrawRect pane{0, 0, 620, 320};
    PreviewPageLayout page = LayoutPreviewPage(pane, 8.5, 11.0, 0.5, 0.5, 0.5, 0.5, 400, 100);
    EXPECT_EQ(page.page.bottom, 10);
    EXPECT_EQ(page.page.top - page.page.bottom, 300);
    const int32_t pageWidth = page.page.right - page.page.left;
    EXPECT_NEAR(page.page.left - pane.left, 10 + (600 - pageWidth) / 2, 1);
    EXPECT_EQ(page.image.left, page.marginLeft);
    EXPECT_NEAR(page.image.right, page.marginRight, 1);
    EXPECT_GT(page.image.bottom, page.marginBottom);

    page = LayoutPreviewPage(pane, 0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 400, 300);
    EXPECT_TRUE(std::isfinite(page.scale));
    EXPECT_GT(page.page.right - page.page.left, 0);
    EXPECT_LE(page.page.top, pane.top);
}

// The preview's keys: the keypad's debug commands, Escape as Close while
// rendering (swallowed otherwise), and nothing else.
TEST_F(PreviewEditor, KeysSendDebugCommandsAndEscapeCloses)
{
    Use(new FakeRenderer(true, 2000));
    CurrentProject->imageSize = {40, 3000};
    editor->StartRenderPreview(false, 0);
    ASSERT_EQ(preview->state, PREVIEW_RENDERING);
    WinEvent key;
    key.kind = WE_KEY;
    key.code = 'a';
    EXPECT_EQ(preview->HandleCommand(&key, graphics->currentPane), 0);
    key.code = -7;
    EXPECT_EQ(preview->HandleCommand(&key, graphics->currentPane), 1);
    DrainQueue();
    EXPECT_EQ(preview->state, PREVIEW_CANCELLING);
    FinishRenders();
    EXPECT_EQ(CurrentEditMode(), EDIT_OBJECT);
}

// In a movie, Esc lets the frame being rendered finish (the player stops,
// which ends the movie after it); a second Esc cancels that frame too.
TEST_F(PreviewEditor, EscapeInAMovieStopsAfterTheFrameThenCancels)
{
    Use(new FakeRenderer(true, 2000));
    CurrentProject->imageSize = {40, 3000};
    editor->StartRenderPreview(false, 0);
    ASSERT_EQ(preview->state, PREVIEW_RENDERING);
    preview->sequenceMode = true;
    SetPlayerState(1);
    WinEvent key;
    key.kind = WE_KEY;
    key.code = -7;
    EXPECT_EQ(preview->HandleCommand(&key, graphics->currentPane), 1);
    DrainQueue();
    EXPECT_EQ(PlayerState, 0);
    EXPECT_EQ(preview->state, PREVIEW_RENDERING);
    EXPECT_EQ(preview->HandleCommand(&key, graphics->currentPane), 1);
    DrainQueue();
    EXPECT_EQ(preview->state, PREVIEW_CANCELLING);
    preview->sequenceMode = false;
    FinishRenders();
}

// The tool column: its eight buttons in order; after a render without
// alpha the channel stays colour and Alpha Ch. cannot be chosen; Pg. Setup
// is usable only in a print preview.
TEST_F(PreviewEditor, ToolbarFollowsTheImagesAndTheRequest)
{
    Use(new FakeRenderer(true, 0));
    CurrentProject->imageSize = {30, 20};
    editor->StartRenderPreview(false, 0);
    FinishRenders();
    ToolbarWindow* tools = theFrame->toolToolbar();
    ASSERT_NE(tools, nullptr);
    std::vector<int32_t> commands;
    for (ToolButton* b = tools->buttons; b; b = b->next) commands.push_back(b->downCommand);
    EXPECT_EQ(commands, (std::vector<int32_t>{CMD_PREVIEW_CLOSE, CMD_PREVIEW_PAGE_SETUP, CMD_FILE_PRINT,
                                              CMD_PREVIEW_IMAGE, CMD_PREVIEW_SAVE, CMD_PREVIEW_COLOR_CHANNEL,
                                              CMD_PREVIEW_ALPHA_CHANNEL, CMD_PREVIEW_DEPTH_CHANNEL}));
    EXPECT_EQ(tools->FindButton(CMD_PREVIEW_PAGE_SETUP)->state, 2);
    EXPECT_EQ(tools->FindButton(CMD_PREVIEW_SAVE)->state, 0);
    EXPECT_EQ(tools->FindButton(CMD_PREVIEW_ALPHA_CHANNEL)->state, 2);
    EXPECT_EQ(tools->FindButton(CMD_PREVIEW_COLOR_CHANNEL)->state, 1);
    tools->FindButton(CMD_PREVIEW_ALPHA_CHANNEL)->state = 1;  // as a click would press it
    Command(CMD_PREVIEW_ALPHA_CHANNEL);
    EXPECT_EQ(preview->channel, 1);
    EXPECT_EQ(tools->FindButton(CMD_PREVIEW_ALPHA_CHANNEL)->state, 2);

    // A second image in the alpha slot can be chosen.
    preview->images.slot[1] = std::make_unique<TBBitmap24>(30, 20, nullptr, 24);
    preview->UpdateToolbar();
    tools->FindButton(CMD_PREVIEW_ALPHA_CHANNEL)->state = 1;
    Command(CMD_PREVIEW_ALPHA_CHANNEL);
    EXPECT_EQ(preview->channel, 2);
    EXPECT_EQ(preview->CurrentImage(), preview->images.slot[1].get());

    Command(CMD_PREVIEW_CLOSE);
    ASSERT_EQ(CurrentEditMode(), EDIT_OBJECT);
    editor->StartPrintPreview();
    EXPECT_EQ(CurrentEditMode(), EDIT_PREVIEW);
    EXPECT_EQ(tools->FindButton(CMD_PREVIEW_PAGE_SETUP)->state, 0);
}

// Without the tool column (the title screen) the controls pump leaves every
// message where it is.
TEST_F(PreviewEditor, ControlsPumpWaitsWhileTheToolColumnIsHidden)
{
    theFrame->toolToolbarShown = false;
    plat::PostMessage(theFrame->GetHwnd(), plat::WM_COMMAND, CMD_EDIT_UNDO, 0);
    plat::PostMessage(graphics->GetHwnd(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MakeLParam(5, 5));
    PumpRenderControls();
    EXPECT_TRUE(Waiting(plat::WM_COMMAND, CMD_EDIT_UNDO, true));
    EXPECT_TRUE(Waiting(plat::WM_LBUTTONDOWN, 0, true));
}

namespace {

// The scanline renderer over a GDI drawer of its own, and a dark red box
// filling the middle of the edited object's front view.
class ScanlinePreview : public PreviewEditor {
protected:
    void SetUp() override
    {
        PreviewEditor::SetUp();
        gdi.CreateRenderers();
        object = dynamic_cast<Object*>(CurrentProject->editedScreen);
        ASSERT_NE(object, nullptr);
        material.front->diffuseColor = ColorRGBA{160, 32, 16, 255};
        auto* box = new TestShape(SHAPE_MESH, 2.0f);
        box->Build();
        box->mesh->SetMaterial(&material);
        object->AddComponent(box);
        view.viewType = VIEW_FRONT;
        view.eyepoint = {0, 0, 100};
        view.size = 20.0f;
        spec.SetSize(200, 150);
    }
    void TearDown() override
    {
        JoinRenderThread();
        DrainQueue();
        PreviewEditor::TearDown();
    }
    // The red, green and blue bytes of the colour image's middle pixel.
    static std::vector<int> Middle(const TBBitmap24* image)
    {
        const uint8_t* p = image->Row(image->height / 2) + size_t(image->width / 2) * (image->bitsPerPixel / 8);
        return {p[2], p[1], p[0]};
    }

    int32_t surfaceHeight = 300;
    Draw3DGDI gdi{&surfaceHeight};
    Material material{"dark red"};
    Object* object = nullptr;
    ViewParams view;
    FrameSpec spec;
    ViewOptions options;
};

} // namespace

// Render Image runs the scanline render on the render thread; the preview
// shows the box in its own colour, lit by the default lights (the face
// towards the viewer at 0.760 of it), once the driver reports the end.
TEST_F(ScanlinePreview, RenderImageRendersOnTheRenderThreadInTheBoxsColour)
{
    ASSERT_TRUE(CurrentRenderer && CurrentRenderer->drawer);
    CurrentProject->imageSize = {200, 150};
    editor->PrepareRenderPreview(false, 0);
    preview->firstView.Assign(view);
    theFrame->SetEditMode(EDIT_PREVIEW, false);
    WinEvent start;
    start.kind = WE_COMMAND;
    start.code = CMD_BEGIN_RENDER;
    preview->HandleCommand(&start, graphics->currentPane);
    FinishRenders();
    EXPECT_EQ(preview->state, PREVIEW_IDLE);
    EXPECT_EQ(preview->result, 0);
    ASSERT_NE(preview->CurrentImage(), nullptr);
    EXPECT_EQ(Middle(preview->CurrentImage()), (std::vector<int>{121, 24, 12}));
    EXPECT_EQ(preview->progress.lastPercent, 100);
}

// The background colour picked in the still image's output settings
// ("..." after "Background:", then the colour editor) fills the rendered
// image around the box; the box keeps its own colour.
TEST_F(ScanlinePreview, TheBackgroundPickedInTheOutputSettingsFillsTheImage)
{
    const uint32_t savedBackground = OutputImageSpec.background;
    CurrentProject->imageSize = {200, 150};
    using plat::DialogAction;
    // The colour editor's red, green and blue fields are 1008 to 1010.
    plat::Headless().QueueDialogActions({DialogAction::PressButton(1088), DialogAction::TypeText(1008, "30"),
                                         DialogAction::FocusOn(1009), DialogAction::TypeText(1009, "200"),
                                         DialogAction::FocusOn(1010), DialogAction::TypeText(1010, "90"),
                                         DialogAction::FocusOn(1008), DialogAction::PressButton(1),
                                         DialogAction::PressButton(1)});
    editor->PrepareRenderPreview(true, 0);
    preview->firstView.Assign(view);
    theFrame->SetEditMode(EDIT_PREVIEW, false);
    WinEvent start;
    start.kind = WE_COMMAND;
    start.code = CMD_BEGIN_RENDER;
    preview->HandleCommand(&start, graphics->currentPane);
    FinishRenders();
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    ASSERT_NE(preview->CurrentImage(), nullptr);
    const TBBitmap24* image = preview->CurrentImage();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{199, 149}, std::pair{20, 75}}) {
        const uint8_t* p = image->Row(y) + size_t(x) * (image->bitsPerPixel / 8);
        EXPECT_EQ((std::vector<int>{p[2], p[1], p[0]}), (std::vector<int>{30, 200, 90})) << x << "," << y;
    }
    EXPECT_EQ(Middle(image), (std::vector<int>{121, 24, 12}));
    EXPECT_EQ(OutputImageSpec.background, 0x5AC81Eu);
    OutputImageSpec.background = savedBackground;
}

// On the GUI thread the render runs the pumps: a close request seen
// waiting stops it, and no half-made picture is left.
TEST_F(ScanlinePreview, AGuiThreadRenderPumpsAndStopsForAWaitingClose)
{
    RenderProgress progress;
    RenderImages images;
    // A clock that moves 100 ms at each look: the pumps run at every report.
    struct FastClock : RenderMessagePump {
        RenderMessagePump* shell = nullptr;
        uint32_t now = 0;
        void PumpProgress() override { shell->PumpProgress(); }
        bool CloseWaiting() override { return shell->CloseWaiting(); }
        void ClearCloseWaiting() override { shell->ClearCloseWaiting(); }
        uint32_t Tick() override { return now += 100; }
    } clock;
    clock.shell = theRenderMessagePump.Get();
    RenderMessagePump* const previous = theRenderMessagePump.Install(&clock);
    progress.owner = this;
    ASSERT_TRUE(CurrentRenderer->Install(&spec));
    ASSERT_TRUE(LaunchRender(CurrentProject, &progress, object, &spec, &view, &options, &images, 0, true, false));
    ASSERT_NE(images.colour(), nullptr);
    EXPECT_EQ(Middle(images.colour()), (std::vector<int>{121, 24, 12}));

    plat::PostMessage(theShell.mainWindow, plat::WM_CLOSE, 0, 0);
    EXPECT_FALSE(LaunchRender(CurrentProject, &progress, object, &spec, &view, &options, &images, 0, true, false));
    CurrentRenderer->End();
    theRenderMessagePump.Install(previous);
    EXPECT_TRUE(progress.abortRequested);
    EXPECT_EQ(images.colour(), nullptr);
    EXPECT_TRUE(Waiting(plat::WM_CLOSE, 0, true));  // left for the main loop
}

// Outside the scene editor the depth image spans the project's depth range.
TEST_F(PreviewEditor, TheDepthRangeIsTheProjects)
{
    Use(new FakeRenderer(true, 0));
    CurrentProject->imageSize = {40, 30};
    CurrentProject->nearClip = 2.5f;
    CurrentProject->farClip = 500.0f;
    editor->StartRenderPreview(false, 0);
    FinishRenders();
    EXPECT_EQ(preview->output.depthNear, 2.5f);
    EXPECT_EQ(preview->output.depthFar, 500.0f);
}

// Render Image in the scene editor clears to the scene's background, for
// that render only: the output settings keep their own colour.
TEST_F(PreviewEditor, ASceneRendersOverItsOwnBackground)
{
    InstallAnimationDocuments();
    Use(new FakeRenderer(true, 0));
    CurrentProject->imageSize = {40, 30};
    OutputImageSpec.background = 0x999999;
    theFrame->SetEditMode(EDIT_SCENE, true);
    auto* scene = static_cast<Scene*>(CurrentProject->currentScene);
    ASSERT_NE(scene, nullptr);
    scene->backgroundColour = 0x1E50A0;
    graphics->currentEditor->StartRenderPreview(false, 0);
    FinishRenders();
    EXPECT_EQ(preview->output.background, 0x1E50A0u);
    EXPECT_EQ(OutputImageSpec.background, 0x999999u);
}

// Pumping that takes longer than the pump interval doubles the interval, up
// to 1600 ms; at that length the owner's partial display is suppressed.
// The clock is the test's: each round of the pumps takes 2 seconds.
TEST_F(PreviewEditor, SlowPumpsLengthenTheIntervalAndThenSuppressTheDisplay)
{
    struct SlowPump : RenderMessagePump {
        uint32_t now = 10000;
        int rounds = 0;
        void PumpProgress() override
        {
            rounds++;
            now += 2000;
        }
        uint32_t Tick() override { return now += 1; }
    } pump;
    RenderMessagePump* previous = theRenderMessagePump.Install(&pump);
    RenderProgress progress;
    progress.owner = this;
    progress.total = 1000000;
    std::vector<int32_t> intervals;
    std::vector<bool> suppressed;
    for (int i = 0; i < 7; i++) {
        intervals.push_back(progress.pumpMultiplier * int32_t(kRenderPumpInterval));
        pump.now += 5000;  // past any interval
        progress.Update(0, 1, 0, 0);
        suppressed.push_back(progress.suppressDisplay);
    }
    theRenderMessagePump.Install(previous);
    EXPECT_EQ(pump.rounds, 7);
    EXPECT_EQ(intervals, (std::vector<int32_t>{50, 100, 200, 400, 800, 1600, 1600}));
    EXPECT_EQ(suppressed, (std::vector<bool>{false, false, false, false, false, true, true}));
}

namespace {

// Writes the top half of its rows on the render thread, then waits for the
// test before it writes the rest.
class HalvingRenderer : public FakeRenderer {
public:
    HalvingRenderer() : FakeRenderer(true, 0) {}
    bool ReadImage() override
    {
        std::vector<uint8_t> row(size_t(width) * 4, 200);
        for (int y = 0; y < height; y++) {
            if (y == height / 2) {
                halfDone = true;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            output->WriteColourRow(output.get(), row.data(), 0, width - 1, y, 0);
            progress->Update(0, width, y, 0);
        }
        return true;
    }
    std::atomic<bool> halfDone{false}, release{false};
};

// Records what the image view draws: the image, or the crossed box's lines.
class ImageViewDrawer : public Draw3D {
public:
    void DrawImage(const TBBitmap24* image, int, int) override { drawn = image; }
    const TBBitmap24* drawn = nullptr;
};

} // namespace

// A render on the render thread shows its finished rows while it runs: its
// progress reports redraw the graphics window, and the pane draws the image
// the render fills rather than the empty crossed box. With "Show Progress"
// off the reports leave the pane alone.
TEST_F(PreviewEditor, ARenderOnTheRenderThreadShowsItsRowsAsTheyCome)
{
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        const uint32_t saved = theSettings.guiSettings;
        if (!show) theSettings.guiSettings |= GUI_HIDE_RENDER_PROGRESS;
        auto* renderer = new HalvingRenderer;
        Use(renderer);
        CurrentProject->imageSize = {40, 30};
        editor->StartRenderPreview(false, 0);
        ASSERT_TRUE(preview->IsRendering());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!renderer->halfDone && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(renderer->halfDone);
        plat::Headless().invalidated.clear();
        DrainQueue();
        const std::vector<plat::Window*>& redrawn = plat::Headless().invalidated;
        EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), theGraphicsWindow->GetHwnd()) > 0, show);

        const TBBitmap24* image = preview->DrawnImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Row(0)[0], 200);      // a finished row
        EXPECT_EQ(image->Row(29)[0], 0);       // one still to come
        ImageViewDrawer drawer;
        preview->DrawImageView(&drawer, graphics->currentPane);
        EXPECT_EQ(drawer.drawn, show ? image : nullptr);

        renderer->release = true;
        FinishRenders();
        EXPECT_EQ(preview->CurrentImage()->Row(29)[0], 200);
        Command(CMD_PREVIEW_CLOSE);
        DrainQueue();
        DeleteAllRenderers();
        theSettings.guiSettings = saved;
    }
}

// The driver's progress reports fill the status line's progress box while
// the render runs; one still queued when the render was cancelled leaves the
// box off.
TEST_F(PreviewEditor, ProgressReportsShowOnlyWhileRendering)
{
    Use(new FakeRenderer(true, 2000));
    CurrentProject->imageSize = {40, 2000};
    editor->StartRenderPreview(false, 0);
    ASSERT_TRUE(preview->IsRendering());
    StatusWindow* status = theFrame->GetStatusWindow();
    preview->progress.lastPercent = 40;
    Command(CMD_RENDER_PROGRESS);
    EXPECT_TRUE(status->progressShown);
    EXPECT_EQ(status->progress, 40);
    Command(CMD_PREVIEW_CLOSE);
    ASSERT_EQ(preview->state, PREVIEW_CANCELLING);
    EXPECT_FALSE(status->progressShown);
    Command(CMD_RENDER_PROGRESS);
    EXPECT_FALSE(status->progressShown);
    FinishRenders();
}
