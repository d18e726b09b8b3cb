#include "edit/base/GraphicsWindow.h"
#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewOverlays.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "edit/base/EditKxViews.h"
#include "edit/preview/EditPreview.h"
#include "edit/base/RubberBand.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/ViewPane.h"
#include "model/Project.h"
#include "platform/GLContext.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kWidth = 200, kHeight = 150;

class GraphicsWindowDrawTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        theGuiOptions = GUISettings{};
        theGridOptions = GridOptions{};
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        window = plat::CreateWindow("Kestrix-OpenGL", "", nullptr, plat::Rect{0, 0, kWidth, kHeight}, true);
        graphics = std::make_unique<GraphicsWindow>(window, nullptr);
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_OBJECT, false);
    }
    void TearDown() override
    {
        graphics.reset();
        theDrawers = DrawerGlobals{};
        HeadlessTest::TearDown();
    }

    // Packed 0x00BBGGRR of pixel (x, y), y from the bottom.
    static uint32_t Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y)
    {
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }

    plat::Window* window = nullptr;
    Project project;
    std::unique_ptr<GraphicsWindow> graphics;
};

} // namespace

// The object editor's empty Front view in OpenGL: the background with grid
// lines every 10 units (10 pixels at the default scale of 200 over 200
// pixels) and the lighter axis line through the middle.
TEST_F(GraphicsWindowDrawTest, ObjectViewShowsTheEmptyGridInOpenGL)
{
    plat::GLContext* context = plat::CreateOffscreenGLContext(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    Draw3DOpenGL::renderingContext = context;
    {
        Draw3DOpenGL drawer(nullptr, nullptr);
        SetScreenDrawer(&drawer);
        graphics->SetViewLayout(0);
        graphics->SetRect(0, 0, kWidth, kHeight);
        ASSERT_EQ(graphics->paneCount, 1);
        ASSERT_EQ(graphics->panes[0]->view.viewType, VIEW_FRONT);
        graphics->DrawGraphicsWindows();

        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        ASSERT_EQ(w, kWidth);
        const int row = kHeight / 2 + 5;  // between two horizontal grid lines
        std::vector<int> gridColumns, axisColumns;
        for (int x = 0; x < kWidth; x++) {
            const uint32_t c = Pixel(rgba, w, x, row);
            if (c == 0x666666) {
                gridColumns.push_back(x);
            } else if (c == 0x999999) {
                axisColumns.push_back(x);
            } else if (x > 0 && x < kWidth - 1) {  // the pane's frame lines lie on its edges
                EXPECT_EQ(c, kViewBackground) << x;
            }
        }
        ASSERT_EQ(axisColumns.size(), 1u);
        EXPECT_NEAR(axisColumns[0], kWidth / 2, 1);
        ASSERT_GE(gridColumns.size(), 18u);
        for (size_t i = 1; i < gridColumns.size(); i++) {
            const int step = gridColumns[i] - gridColumns[i - 1];
            if (gridColumns[i - 1] < axisColumns[0] && gridColumns[i] > axisColumns[0])
                EXPECT_NEAR(step, 20, 1);
            else
                EXPECT_NEAR(step, 10, 1);
        }
        SetScreenDrawer(nullptr);
    }
    Draw3DOpenGL::renderingContext = nullptr;
    plat::DestroyGLContext(context);
}

// Four panes: each pane cleared over its own rectangle, in pane order, then
// the separators between them (a drawer may clear the panes at once).
TEST_F(GraphicsWindowDrawTest, DrawingOrderOfFourPanes)
{
    RecordingDrawer drawer;
    SetScreenDrawer(&drawer);
    graphics->SetViewLayout(LAYOUT_FOUR);
    graphics->SetRect(0, 0, kWidth + 1, kHeight + 1);
    graphics->DrawGraphicsWindows();
    const auto names = drawer.Names();
    ASSERT_FALSE(names.empty());
    // Attaching the window object selects the back buffer first.
    EXPECT_EQ(names.front(), "SetDrawToFront");
    std::vector<std::string> brackets;
    for (const auto& n : names)
        if (n == "BeginDraw" || n == "Begin2D" || n == "BeginFrame" || n == "BeginUnlitFrame" || n == "Clear" ||
            n == "EndDraw")
            brackets.push_back(n);
    // The first pane's frame, then per pane: cleared and drawn in one frame
    // (unlit for a wireframe pane), the shared overlay in 2D, the editor's
    // guides in 2D; then the separators.
    std::vector<std::string> expected = {"BeginDraw", "BeginFrame"};
    for (int pane = 0; pane < 4; pane++)
        for (const char* n : {graphics->panes[pane]->shading == 0 ? "BeginUnlitFrame" : "BeginFrame", "Clear",
                              "Begin2D", "Begin2D"})
            expected.push_back(n);
    expected.push_back("Begin2D");
    expected.push_back("EndDraw");
    EXPECT_EQ(brackets, expected);
    // Both of each pane's 2D brackets over its own rectangle, in pane order.
    const auto overlays = drawer.Calls("Begin2D");
    ASSERT_EQ(overlays.size(), 9u);
    for (int i = 0; i < 8; i++) {
        const ViewPane* pane = graphics->panes[i / 2].get();
        const std::vector<double> rect{double(pane->left), double(pane->bottom), double(pane->right),
                                       double(pane->top)};
        EXPECT_EQ(overlays[i].args, rect) << i;
    }
    const std::vector<double> whole{double(graphics->left), double(graphics->bottom), double(graphics->right),
                                    double(graphics->top)};
    EXPECT_EQ(overlays[8].args, whole) << "the separators";
    SetScreenDrawer(nullptr);
}

// A paint draws into the back buffer and swaps; the print preview paints on
// the GDI back end.
TEST_F(GraphicsWindowDrawTest, PaintSwapsAndPrintPreviewUsesTheGdiBackEnd)
{
    RecordingDrawer screen, gdi;
    SetScreenDrawer(&screen);
    theDrawers.gdiDrawer = &gdi;
    graphics->SetViewLayout(LAYOUT_TWO);
    graphics->SetRect(0, 0, kWidth, kHeight);
    WinEvent paint;
    paint.kind = WE_PAINT;
    EXPECT_EQ(graphics->KxWinProc(&paint), 0);
    std::vector<std::string> order;
    for (const auto& n : screen.Names())
        if (n == "BeginPaint" || n == "SetDrawToFront" || n == "Begin2D" || n == "SwapBuffers" || n == "EndPaint")
            order.push_back(n);
    // Begin2D: the separators, then each of the two panes' annotations and
    // overlay.
    EXPECT_EQ(order, (std::vector<std::string>{"SetDrawToFront", "BeginPaint", "SetDrawToFront", "Begin2D", "Begin2D",
                                               "Begin2D", "Begin2D", "Begin2D", "SwapBuffers", "EndPaint"}));
    EXPECT_EQ(gdi.Count("BeginPaint"), 0);
    // The attachment and the paint both choose the back buffer.
    ASSERT_EQ(screen.Calls("SetDrawToFront").size(), 2u);
    for (const auto& call : screen.Calls("SetDrawToFront")) EXPECT_EQ(call.args, std::vector<double>{0});

    graphics->SetEditMode(EDIT_PREVIEW, false);
    graphics->previewEditor->printPreview = true;
    screen.ClearCalls();
    graphics->KxWinProc(&paint);
    EXPECT_EQ(screen.Count("BeginPaint"), 0);
    EXPECT_EQ(gdi.Count("BeginPaint"), 1);
    EXPECT_EQ(gdi.Count("SwapBuffers"), 1);
    SetScreenDrawer(nullptr);
}

// A rubber band's steps put the views' kept picture back and draw the band
// over it, without drawing the views again: each step's picture is the one a
// full redraw with the band there gives, and the band's old place shows the
// views again.
TEST_F(GraphicsWindowDrawTest, BandStepsRedrawOnlyTheBandOverTheKeptViews)
{
    plat::GLContext* context = plat::CreateOffscreenGLContext(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    Draw3DOpenGL::renderingContext = context;
    {
        Draw3DOpenGL drawer(nullptr, nullptr);
        SetScreenDrawer(&drawer);
        FrameWindow frame(plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 400, 300}, true));
        GraphicsWindow* g = graphics.get();
        frame.graphicsWindow = std::move(graphics);
        theFrame = &frame;
        g->SetViewLayout(LAYOUT_TWO);
        g->SetRect(0, 0, kWidth, kHeight);
        ViewPane* pane = g->panes[0].get();
        g->currentPane = pane;
        auto read = [&] {
            std::vector<uint8_t> rgba;
            int w = 0, h = 0;
            EXPECT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
            return rgba;
        };
        frame.DrawGraphicsWindows(0);
        const std::vector<uint8_t> views = read();

        g->overlaysApart = true;
        drawer.DropKeptFrame();
        SelectRectangleCB band(pane);
        band.Press(10, 10);
        band.Drag(60, 80);  // nothing kept yet: a full redraw, which keeps the views
        EXPECT_EQ(frame.graphicsRedraws, 2);
        EXPECT_EQ(frame.overlayRedraws, 0);
        const std::vector<uint8_t> first = read();
        EXPECT_NE(first, views);
        band.Drag(40, 50);
        band.Drag(30, 40);
        EXPECT_EQ(frame.graphicsRedraws, 2);
        EXPECT_EQ(frame.overlayRedraws, 2);
        const std::vector<uint8_t> step = read();

        // The same band drawn by a full redraw.
        frame.DrawGraphicsWindows(0);
        EXPECT_EQ(read(), step);
        // Without the band the views are as before it.
        pane->rubberBandVisible = false;
        frame.DrawGraphicsOverlay();
        EXPECT_EQ(read(), views);

        band.Finish();
        g->overlaysApart = false;
        theFrame = nullptr;
        graphics.reset(static_cast<GraphicsWindow*>(frame.graphicsWindow.release()));
        SetScreenDrawer(nullptr);
    }
    Draw3DOpenGL::renderingContext = nullptr;
    plat::DestroyGLContext(context);
}
