// The render driver and the renderer protocol, through a recording renderer
// whose drawer stands in for an engine: at the end of the frame it writes a
// known gradient through the render's row writers.
#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDisplay.h"
#include "app/AppState.h"
#include "app/GuiColors.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/ProgramSettingsDialogs.h"
#include "draw/Draw3D.h"
#include "draw/soft/Draw3DGDI.h"
#include "draw/soft/ScanlineRenderer.h"
#include "edit/preview/EditTitle.h"
#include "foundation/CommandIds.h"
#include "model/Bitmap.h"
#include "model/EditingSettings.h"
#include "model/Object.h"
#include "model/Project.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "render/Scanline.h"
#include "support/Headless.h"
#include "support/StatusFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingRenderer;

// The gradient of the gradient engine: blue x, green y, red x + y, fourth byte
// x + 2y; depth grey y.
uint8_t Blue(int x, int) { return uint8_t(x); }
uint8_t Green(int, int y) { return uint8_t(y); }
uint8_t Red(int x, int y) { return uint8_t(x + y); }
uint8_t Fourth(int x, int y) { return uint8_t(x + 2 * y); }

// A drawer whose end of frame is the gradient engine's: every row of the pane
// through the output's writers, each reported to the progress record,
// stopping when the render is asked to.
class GradientEngineDrawer : public Draw3D {
public:
    bool threads = true;
    bool writes = true;
    RecordingRenderer* renderer = nullptr;
    double fieldOfView = 0.0, focal = 0.0;
    int32_t paneWidth = 0;
    const AttributeTree* attributes = nullptr;
    const AttributeTree* attributesAtEnd = nullptr;  // what the engine had when it rendered
    bool CanRenderOnThread() override { return threads; }
    void SetAttributes(const AttributeTree* tree) override { attributes = tree; }
    void BeginFrame(const FrameView* pane) override
    {
        Draw3D::BeginFrame(pane);
        fieldOfView = GetState().fieldOfView;
        focal = GetState().focal;
        paneWidth = pane ? pane->x1 - pane->x0 : 0;
    }
    void EndFrame() override;
};

// Records each call of the protocol with the thread it came on.
class RecordingRenderer : public Renderer {
public:
    RecordingRenderer() : Renderer("Recorder", &engine) { engine.renderer = this; }
    struct Call {
        std::string name;
        std::thread::id thread;
    };
    std::vector<Call> calls;
    std::mutex lock;
    uint32_t frameBackgroundAtStart = 0;
    bool displayFlagsAtStart[4] = {};
    GradientEngineDrawer engine;

    void Note(const char* name)
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back({name, std::this_thread::get_id()});
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const Call& c : calls) names.push_back(c.name);
        return names;
    }
    bool Install(const FrameSpec* spec) override { return Note("Install"), Renderer::Install(spec); }
    bool End() override { return Note("End"), Renderer::End(); }
    bool PrepareScene() override { return Note("PrepareScene"), true; }
    bool ReleaseScene() override { return Note("ReleaseScene"), true; }
    bool StartFrame() override
    {
        Note("StartFrame");
        frameBackgroundAtStart = frameBackground;
        displayFlagsAtStart[0] = FigureDisplay.showAxis;
        displayFlagsAtStart[1] = FigureDisplay.showBones;
        displayFlagsAtStart[2] = LaunchRenderDisplayFlag;
        displayFlagsAtStart[3] = ShowCamera;
        return Renderer::StartFrame();
    }
    bool FinishFrame() override { return Note("FinishFrame"), Renderer::FinishFrame(); }
    bool ReadImage() override { return Note("ReadImage"), true; }
    float GetElapsedSeconds() override { return Note("GetElapsedSeconds"), 1.5f; }
    float GetElapsedSeconds2() override { return Note("GetElapsedSeconds2"), 2.5f; }
    int32_t GetCount() override { return Note("GetCount"), 7; }
    uint32_t SwapBackground(uint32_t colour) override { return Note("SwapBackground"), Renderer::SwapBackground(colour); }
};

void GradientEngineDrawer::EndFrame()
{
    attributesAtEnd = attributes;
    if (!writes) return;
    RenderOutput* out = renderer->output.get();
    RenderProgress* progress = renderer->progress;
    const int32_t w = paneWidth, h = renderer->height;
    const int32_t offset = progress && progress->stereoPass == 2 ? w : 0;
    std::vector<uint8_t> row(size_t(w) * 4), depth(size_t(w) * 4);
    for (int y = 0; y < h; y++) {
        if (progress && progress->abortRequested) return;
        for (int x = 0; x < w; x++) {
            uint8_t* p = row.data() + size_t(x) * 4;
            p[0] = Blue(x, y), p[1] = Green(x, y), p[2] = Red(x, y), p[3] = Fourth(x, y);
            std::fill_n(depth.data() + size_t(x) * 4, 4, uint8_t(y));
        }
        if (out->WriteColourRow) out->WriteColourRow(out, row.data(), 0, w - 1, y, offset);
        if (out->WriteAlphaRow) out->WriteAlphaRow(out, row.data(), 0, w - 1, y, offset);
        if (out->WriteDepthRow) out->WriteDepthRow(out, depth.data(), 0, w - 1, y, offset);
        if (progress) progress->Update(0, w, y, 0);
    }
}

// The windows as the driver reaches them: each call recorded, and whether
// every call that must be on the GUI thread was.
class RecordingWindows : public RenderMessagePump {
public:
    std::thread::id gui = std::this_thread::get_id();
    std::mutex lock;
    std::vector<int32_t> sent, posted, bar;
    int pumps = 0, offThread = 0;
    void Gui()
    {
        if (std::this_thread::get_id() != gui) offThread++;
    }
    void PumpProgress() override { Gui(), pumps++; }
    void ShowProgress(int32_t percent) override { Gui(), bar.push_back(percent); }
    void InvalidateGraphics() override { Gui(); }
    void InvalidateFrame() override { Gui(); }
    void SendCommand(int32_t id) override { Gui(), sent.push_back(id); }
    void PostCommand(int32_t id) override
    {
        std::lock_guard<std::mutex> hold(lock);
        posted.push_back(id);
    }
};

class RenderDriverTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = InstallFrameWithStatusLine();
        previousWindows = theRenderMessagePump.Install(&windows);
        RegisterRenderer(recorder);
        project.editedScreen = &object;
        editor.project = &project;
        view.viewType = VIEW_FRONT;
        spec.SetSize(40, 30);
        spec.background = 0x402010;
    }
    void TearDown() override
    {
        JoinRenderThread();
        theRenderMessagePump.Install(previousWindows);
        DeleteAllRenderers();
        project.editedScreen = nullptr;
        theFrame = nullptr;
        frame.reset();
        HeadlessTest::TearDown();
    }
    // One render as a client makes it: Install, LaunchRender, End.
    bool Render(RenderProgress* progress, EditableScreen* document = nullptr)
    {
        if (!recorder->Install(&spec)) return false;
        const bool rendered = LaunchRender(&project, progress, document ? document : &object, &spec, &view, &options,
                                           &images, 0, true);
        JoinRenderThread();
        recorder->End();
        return rendered;
    }

    std::unique_ptr<FrameWindow> frame;
    RecordingWindows windows;
    RenderMessagePump* previousWindows = nullptr;
    RecordingRenderer* recorder = new RecordingRenderer;
    Project project;
    Object object{"thing"};
    EditTitle editor;
    ViewParams view;
    FrameSpec spec;
    ViewOptions options;
    RenderImages images;
};

} // namespace

// A preview render makes the calls in the protocol's order; from ReadImage
// to ReleaseScene they come on the render thread. The background swapped in
// for the render comes back, and the times and count reach the record.
TEST_F(RenderDriverTest, ARenderRequestMakesTheProtocolsCallsInOrder)
{
    RenderProgress progress;
    progress.owner = &editor;
    SetManualBackground(true);
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, true, &progress));
    JoinRenderThread();
    SetManualBackground(false);
    EXPECT_EQ(recorder->Names(),
              (std::vector<std::string>{"Install", "SwapBackground", "PrepareScene", "StartFrame", "ReadImage",
                                        "FinishFrame", "GetElapsedSeconds", "GetElapsedSeconds2", "GetCount",
                                        "ReleaseScene", "SwapBackground", "End"}));
    const std::thread::id gui = std::this_thread::get_id();
    for (size_t i = 0; i < 10 && i < recorder->calls.size(); i++)
        EXPECT_EQ(recorder->calls[i].thread == gui, i < 4) << recorder->calls[i].name;
    EXPECT_EQ(recorder->background, 0u);  // ended
    EXPECT_FLOAT_EQ(progress.setupSeconds, 1.5f);
    EXPECT_FLOAT_EQ(progress.renderSeconds, 2.5f);
    EXPECT_EQ(progress.rayCount, 7);
    EXPECT_TRUE(progress.threaded);
    EXPECT_FALSE(progress.running || progress.rendering);
    EXPECT_EQ(windows.sent, (std::vector<int32_t>{CMD_RENDER_STARTED, CMD_RENDER_PROGRESS}));
    ASSERT_FALSE(windows.posted.empty());
    EXPECT_EQ(windows.posted.back(), CMD_RENDER_DONE);
    EXPECT_EQ(windows.offThread, 0);
}

// SwapBackground answers the colour of the previous Install or swap; End
// on an idle renderer does no harm.
TEST(Renderers, SwapBackgroundAnswersThePreviousColourAndEndIsHarmlessWhenIdle)
{
    Renderer r("plain", nullptr);
    EXPECT_TRUE(r.End());
    EXPECT_FALSE(r.initialised);
    FrameSpec spec;
    spec.background = 0x123456;
    ASSERT_TRUE(r.Install(&spec));
    EXPECT_EQ(r.SwapBackground(0x000001), 0x123456u);
    EXPECT_EQ(r.SwapBackground(0x000002), 0x000001u);
    EXPECT_TRUE(r.End());
    EXPECT_TRUE(r.End());
    EXPECT_FALSE(r.CanConfigure() || r.Configure());
}

// The gradient engine's gradient arrives byte for byte: the colour as written,
// the alpha as 255 minus the fourth byte in grey, the depth as its grey.
TEST_F(RenderDriverTest, TheImagesHoldTheEnginesRowsExactly)
{
    spec.wantAlpha = spec.wantDepth = true;
    ASSERT_TRUE(Render(nullptr));
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(images.slot[i], nullptr) << i;
        EXPECT_EQ(images.slot[i]->width, 40);
        EXPECT_EQ(images.slot[i]->bitsPerPixel, 32);
    }
    int wrong = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            const uint8_t* c = images.slot[0]->Row(y) + x * 4;
            const uint8_t* a = images.slot[1]->Row(y) + x * 4;
            const uint8_t* d = images.slot[2]->Row(y) + x * 4;
            const uint8_t grey = uint8_t(255 - Fourth(x, y));
            wrong += c[0] != Blue(x, y) || c[1] != Green(x, y) || c[2] != Red(x, y) || c[3] != Fourth(x, y);
            wrong += a[0] != grey || a[1] != grey || a[2] != grey || a[3] != 255;
            wrong += d[0] != y || d[1] != y || d[2] != y || d[3] != y;
        }
    EXPECT_EQ(wrong, 0);
    // With the alpha image wanted the frame is cleared black.
    EXPECT_EQ(recorder->frameBackgroundAtStart, 0u);
    // The engine rendered with the document's attributes and keeps no
    // pointer to them after the frame.
    EXPECT_EQ(recorder->engine.attributesAtEnd, &object.attributes);
    EXPECT_EQ(recorder->engine.attributes, nullptr);
}

// The caller's images: reused when size and depth fit, replaced when not,
// deleted (their slots null) when not wanted.
TEST_F(RenderDriverTest, TheCallersImagesAreReusedReplacedOrDeleted)
{
    spec.wantAlpha = spec.wantDepth = true;
    ASSERT_TRUE(Render(nullptr));
    const TBBitmap24* first[3] = {images.slot[0].get(), images.slot[1].get(), images.slot[2].get()};
    ASSERT_TRUE(Render(nullptr));
    for (int i = 0; i < 3; i++) EXPECT_EQ(images.slot[i].get(), first[i]) << i;
    // Colour only: the other two go.
    spec.wantAlpha = spec.wantDepth = false;
    ASSERT_TRUE(Render(nullptr));
    EXPECT_EQ(images.slot[0].get(), first[0]);
    EXPECT_EQ(images.slot[1], nullptr);
    EXPECT_EQ(images.slot[2], nullptr);
    EXPECT_EQ(recorder->frameBackgroundAtStart, 0x402010u);
    // Another depth, another size: a new image each time.
    spec.bitsPerPixel = 24;
    ASSERT_TRUE(Render(nullptr));
    EXPECT_EQ(images.colour()->bitsPerPixel, 24);
    const TBBitmap24* narrow = images.colour();
    spec.SetSize(41, 30);
    ASSERT_TRUE(Render(nullptr));
    EXPECT_NE(images.colour(), narrow);
    EXPECT_EQ(images.colour()->width, 41);
}

// The field of view is clamped to 0.01..170 degrees, with its cotangent.
TEST_F(RenderDriverTest, TheFieldOfViewIsClampedWithItsCotangent)
{
    view.perspective = true;
    const struct {
        float fov;
        double degrees;
    } cases[] = {{0.0f, 0.01}, {180.0f, 170.0}, {60.0f, 60.0}};
    for (const auto& c : cases) {
        view.fov = c.fov;
        ASSERT_TRUE(Render(nullptr));
        EXPECT_DOUBLE_EQ(recorder->engine.fieldOfView, c.degrees);
        const double a = c.degrees * M_PI / 360.0;
        EXPECT_NEAR(recorder->engine.focal, std::cos(a) / std::sin(a), 1e-9 * std::cos(a) / std::sin(a));
    }
}

// Without a progress record nothing reaches the windows and the body runs
// on the GUI thread, even where the drawer could leave it; the editing aids
// are off during the render and back after it.
TEST_F(RenderDriverTest, WithoutAProgressRecordTheRenderStaysOnTheGuiThreadAndSilent)
{
    FigureDisplay.showAxis = FigureDisplay.showBones = ShowCamera = LaunchRenderDisplayFlag = true;
    ASSERT_TRUE(Render(nullptr));
    for (const auto& call : recorder->calls) EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.name;
    EXPECT_TRUE(windows.sent.empty());
    EXPECT_TRUE(windows.posted.empty());
    EXPECT_EQ(windows.pumps, 0);
    for (bool shown : recorder->displayFlagsAtStart) EXPECT_FALSE(shown);
    EXPECT_TRUE(FigureDisplay.showAxis && FigureDisplay.showBones && ShowCamera && LaunchRenderDisplayFlag);
    FigureDisplay.showAxis = FigureDisplay.showBones = ShowCamera = LaunchRenderDisplayFlag = false;

    // A drawer that cannot leave the GUI thread (the OpenGL one) keeps a
    // render with a record there too.
    recorder->engine.threads = false;
    RenderProgress progress;
    ASSERT_TRUE(Render(&progress));
    EXPECT_FALSE(progress.threaded);
    EXPECT_EQ(recorder->calls.back().thread, std::this_thread::get_id());
    EXPECT_FALSE(Draw3D().CanRenderOnThread());
}

// A stopped render ends with 1112 and aborted set, a whole one with 1111;
// stereo passes render half the width, the right eye into the right half.
TEST_F(RenderDriverTest, EndsAndStereoHalves)
{
    RenderProgress progress;
    ASSERT_TRUE(Render(&progress));
    EXPECT_EQ(windows.posted.back(), CMD_RENDER_DONE);
    EXPECT_FALSE(progress.aborted);
    EXPECT_EQ(recorder->engine.paneWidth, 40);

    progress.Reset();
    progress.abortRequested = true;
    Render(&progress);
    EXPECT_EQ(windows.posted.back(), CMD_RENDER_HALTED);
    EXPECT_TRUE(progress.aborted);

    for (int32_t pass : {1, 2}) {
        progress.Reset();
        progress.stereoPass = pass;
        ASSERT_TRUE(Render(&progress));
        EXPECT_EQ(recorder->engine.paneWidth, 20);
    }
    // The right eye's column 0 is the image's column 20; the left eye's
    // columns stay.
    EXPECT_EQ(images.colour()->Row(3)[20 * 4], Blue(0, 3));
    EXPECT_EQ(images.colour()->Row(3)[19 * 4], Blue(19, 3));
}

// A scene seen through its camera with fog on clears to the fog-blended
// background.
TEST_F(RenderDriverTest, ASceneThroughItsCameraInFogClearsToTheBlendedBackground)
{
    Scene scene(&project, "foggy");
    scene.fogOn = true;
    scene.fogColour = 0xFFFFFF;
    scene.fogPercent = 25;
    options.fog = true;
    view.viewType = VIEW_CAMERA;
    ASSERT_TRUE(Render(nullptr, &scene));
    EXPECT_EQ(recorder->frameBackgroundAtStart, scene.BlendFogColor(0x402010));
    EXPECT_NE(recorder->frameBackgroundAtStart, 0x402010u);
    EXPECT_EQ(recorder->sceneBackground, scene.GetBackground());
    view.viewType = VIEW_FRONT;
    ASSERT_TRUE(Render(nullptr, &scene));
    EXPECT_EQ(recorder->frameBackgroundAtStart, 0x402010u);
    EXPECT_EQ(recorder->sceneBackground, nullptr);
}

// A render thread that does not start: its error shown, the set-up undone
// (flags, scene, the owner's state), and the owner told the render stopped.
TEST_F(RenderDriverTest, AThreadThatDoesNotStartIsUndoneAndReported)
{
    struct Failing : RenderThreadStarter {
        bool Start(void (*)(Renderer*), Renderer*, int* errorCode) override
        {
            *errorCode = 11;
            return false;
        }
    } failing;
    RenderThreadStarter* previous = theRenderThreadStarter.Install(&failing);
    FigureDisplay.showAxis = true;
    RenderProgress progress;
    progress.owner = &editor;
    EXPECT_FALSE(Render(&progress));
    theRenderThreadStarter.Install(previous);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Error 11 creating render thread.");
    EXPECT_FALSE(RenderInProgress());
    EXPECT_FALSE(progress.running || progress.rendering || progress.suppressDisplay);
    EXPECT_TRUE(progress.aborted);
    EXPECT_EQ(recorder->Names().back(), "End");
    EXPECT_THAT(recorder->Names(), ::testing::Contains("ReleaseScene"));
    EXPECT_THAT(recorder->Names(), ::testing::Not(::testing::Contains("ReadImage")));
    EXPECT_EQ(windows.posted, (std::vector<int32_t>{CMD_RENDER_HALTED}));
    EXPECT_TRUE(FigureDisplay.showAxis);
    FigureDisplay.showAxis = false;
    // The next render runs.
    EXPECT_TRUE(Render(&progress));
}

// An image that cannot be made fails the render with a message; no writer
// is left over a missing image.
TEST_F(RenderDriverTest, ARefusedImageFailsTheRenderWithAMessage)
{
    struct Refusing : RenderImageAllocator {
        std::unique_ptr<TBBitmap24> Make(int32_t, int32_t, int32_t) override { return nullptr; }
    } refusing;
    RenderImageAllocator* previous = theRenderImageAllocator.Install(&refusing);
    images.slot[1] = std::make_unique<TBBitmap24>(4, 4);
    RenderProgress progress;
    EXPECT_FALSE(Render(&progress));
    theRenderImageAllocator.Install(previous);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_THAT(Boxes().back().text, ::testing::HasSubstr("40 x 30"));
    for (const auto& image : images.slot) EXPECT_EQ(image, nullptr);
    EXPECT_EQ(recorder->Names(), (std::vector<std::string>{"Install", "End"}));
    EXPECT_TRUE(windows.sent.empty() && windows.posted.empty());
    EXPECT_FALSE(RenderInProgress());
}

// Sixteen workers report disjoint spans of a 2000 x 1500 frame at once
// during a render on the GUI thread: every pixel is counted, the bar ends
// at 100 in steps of 4, and only the GUI thread touches the windows.
TEST_F(RenderDriverTest, SixteenWorkersReportTheWholeFrame)
{
    struct Workers : RecordingRenderer {
        bool ReadImage() override
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < 16; t++)
                threads.emplace_back([this, t] {
                    for (int y = t; y < 1500; y += 16)
                        for (int x = 0; x < 2000; x += 250) progress->Update(x, x + 250, y, t);
                });
            for (int t = 0; t < 2000; t += 4) progress->Update(0, 0, 0, -1);  // the GUI thread's own reports
            for (std::thread& thread : threads) thread.join();
            return true;
        }
    };
    auto* workers = new Workers;
    workers->engine.threads = false;
    workers->engine.writes = false;
    RegisterRenderer(workers);
    CurrentRenderer = workers;
    spec.SetSize(2000, 1500);
    RenderProgress progress;
    ASSERT_TRUE(workers->Install(&spec));
    ASSERT_TRUE(LaunchRender(&project, &progress, nullptr, &spec, &view, &options, &images, 0, true));
    workers->End();
    EXPECT_EQ(progress.done, progress.total);
    EXPECT_EQ(progress.total, 3000000);
    EXPECT_EQ(progress.lastPercent, 100);
    for (int32_t value : windows.bar) EXPECT_EQ(value % 4, 0) << value;
    EXPECT_EQ(windows.offThread, 0);
    for (const RenderWorker& w : progress.workers) EXPECT_TRUE(w.active);
}

// Percentages are worked out in 64 bits: an 8192 x 8192 frame ends at 100.
TEST(RenderProgressTest, ALargeFrameEndsAtOneHundredPercent)
{
    RenderProgress progress;
    progress.total = int64_t(8192) * 8192;
    for (int y = 0; y < 8192; y++) progress.Update(0, 8192, y, 0);
    EXPECT_EQ(progress.done, progress.total);
    EXPECT_EQ(progress.lastPercent, 100);
}

// The three writers: the colour as it is (a 24-bit image drops the fourth
// byte), the alpha as grey 255 minus the fourth byte (255 as a 32-bit fourth
// byte), the depth as it is; a span reaching outside the image is dropped.
TEST(RowWriters, StoreTheirBytesAndDropSpansOutside)
{
    const uint8_t row[] = {1, 2, 3, 200, 4, 5, 6, 100, 7, 8, 9, 0};
    struct Case {
        const char* name;
        RowWriter writer;
        int32_t bits;
        int32_t first, last, rowIndex, offset;
        std::vector<uint8_t> expected;  // bytes of image row 1, 3 pixels
    };
    const std::vector<uint8_t> none(12, 0), none24(9, 0);
    const Case cases[] = {
        {"colour 32", StoreColourRow, 32, 1, 2, 1, -1, {4, 5, 6, 100, 7, 8, 9, 0, 0, 0, 0, 0}},
        {"colour 24", StoreColourRow, 24, 0, 1, 1, 1, {0, 0, 0, 1, 2, 3, 4, 5, 6}},
        {"alpha 32", StoreAlphaRow, 32, 0, 2, 1, 0, {55, 55, 55, 255, 155, 155, 155, 255, 255, 255, 255, 255}},
        {"alpha 24", StoreAlphaRow, 24, 0, 0, 1, 2, {0, 0, 0, 0, 0, 0, 55, 55, 55}},
        {"depth", StoreDepthRow, 32, 2, 2, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9, 0}},
        {"past the right edge", StoreColourRow, 32, 0, 2, 1, 1, none},
        {"before the left edge", StoreColourRow, 32, 0, 1, 1, -1, none},
        {"row above", StoreAlphaRow, 32, 0, 2, 2, 0, none},
        {"row below", StoreDepthRow, 24, 0, 2, -1, 0, none24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBBitmap24 image(3, 2, nullptr, c.bits);
        RenderOutput out;
        out.colour = out.alpha = out.depth = &image;
        c.writer(&out, row, c.first, c.last, c.rowIndex, c.offset);
        const uint8_t* stored = image.Row(1);
        EXPECT_EQ(std::vector<uint8_t>(stored, stored + c.expected.size()), c.expected);
        const uint8_t* other = image.Row(0);
        EXPECT_EQ(std::count(other, other + image.RowSize(), 0), std::ptrdiff_t(image.RowSize()));
    }
}

// The list: the drawers' renderers in registration order, the first
// current; no renderer over missing frame-buffer objects; a saved name
// chooses among them, an unknown one changes nothing; the renderer dialog
// lists the names; at the end every renderer and engine goes once.
TEST(RendererList, RegistrationSelectionAndDeletion)
{
    struct CountedEngine : Scanline {
        int* deleted;
        explicit CountedEngine(int* counter) : deleted(counter) {}
        ~CountedEngine() override { ++*deleted; }
    };
    DeleteAllRenderers();
    int32_t h = 10;
    Draw3DGDI gdi(&h);
    gdi.CreateRenderers();
    int deleted = 0;
    RegisterRenderer(new ScanlineRenderer("Second", &gdi, std::make_unique<CountedEngine>(&deleted)));
    RegisterRenderer(new Renderer("Third", nullptr));
    // The drawer made the scanline renderer and the ray tracer.
    ASSERT_EQ(RendererList.size(), 4u);
    EXPECT_EQ(RendererList[0]->name, "Scanline");
    EXPECT_EQ(RendererList[1]->name, "QEL Ray Tracer");
    EXPECT_EQ(CurrentRenderer, RendererList[0]);
    EXPECT_EQ(CurrentRendererIndex, 0);
    EXPECT_EQ(*RendererListAt(3), RendererList[3]);
    EXPECT_EQ(RendererListAt(4), nullptr);

    EXPECT_FALSE(SelectRenderer("OpenGL"));
    EXPECT_FALSE(SelectRenderer(nullptr));
    EXPECT_EQ(CurrentRenderer, RendererList[0]);
    EXPECT_TRUE(SelectRenderer("Third"));
    EXPECT_EQ(CurrentRendererIndex, 3);
    EXPECT_FALSE(SelectRenderer("third"));  // exact
    EXPECT_EQ(CurrentRendererIndex, 3);

    std::vector<std::string> shown;
    SetDialogResponder([&](const char* name, void* subject) {
        if (auto* dialog = dynamic_cast<PickRendererDialog*>(static_cast<BaseDialog*>(subject)))
            shown = dialog->names;
        (void)name;
        return DIALOG_CANCEL;
    });
    RunPickRendererDialog();
    SetDialogResponder({});
    EXPECT_EQ(shown, (std::vector<std::string>{"Scanline", "QEL Ray Tracer", "Second", "Third"}));

    gdi.SetEngine(nullptr);
    DeleteAllRenderers();
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(RendererList.empty());
    EXPECT_EQ(CurrentRenderer, nullptr);
    EXPECT_EQ(CurrentRendererIndex, 0);
}
