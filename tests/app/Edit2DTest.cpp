// The 2D editor: its activation on the frame and its one view in OpenGL.
#include "ShellFixture.h"

#include "app/StatusWindow.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "edit/preview/Edit2D.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "model/Project.h"
#include "platform/GLContext.h"
#include "app/WinEvent.h"

#include <set>
#include <vector>

namespace {

class Edit2DFrame : public ShellTest {};

class Edit2DDraw : public HeadlessTest {
protected:
    void TearDown() override
    {
        theDrawers = DrawerGlobals{};
        HeadlessTest::TearDown();
    }
};

} // namespace

// Whatever layout the views had, the 2D editor shows one Front view, with
// its caption and status texts; the frame number goes.
TEST_F(Edit2DFrame, ActivationLeavesOneFrontView)
{
    FrameWindow* frame = Build(800, 600);
    ASSERT_NE(frame, nullptr);
    GraphicsWindow* graphics = theGraphicsWindow;
    for (int layout : {int(LAYOUT_FOUR), int(LAYOUT_TWO), int(LAYOUT_ONE_AND_THREE), 0}) {
        SCOPED_TRACE(layout);
        frame->SetEditMode(EDIT_OBJECT, false);
        frame->SetViewLayout(layout);
        if (StatusWindow* status = frame->GetStatusWindow()) {
            status->frame = 12;
            status->frameShown = true;
        }
        frame->SetEditMode(EDIT_2D, false);
        ASSERT_EQ(graphics->currentEditor->GetKind(), EDITOR_KIND_2D);
        EXPECT_EQ(frame->viewLayout, 0);
        ASSERT_EQ(graphics->paneCount, 1);
        EXPECT_EQ(graphics->panes[0]->view.viewType, VIEW_FRONT);
        EXPECT_EQ(frame->title, "Curve: xxx");
        StatusWindow* status = frame->GetStatusWindow();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->leftText, "Curve editor");
        EXPECT_EQ(status->rightText, "");
        EXPECT_EQ(status->frame, 0);
        EXPECT_FALSE(status->frameShown);
    }
}

// Menu commands go to the editor base: the Arc Rotate toggle flips the
// base's mode as in any editor.
TEST_F(Edit2DFrame, CommandsReachTheBase)
{
    FrameWindow* frame = Build(800, 600);
    ASSERT_NE(frame, nullptr);
    frame->SetEditMode(EDIT_2D, false);
    EditKx* editor = theGraphicsWindow->currentEditor;
    for (bool expected : {true, false}) {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = CMD_ARC_ROTATE;
        editor->HandleCommand(&event, theGraphicsWindow->panes[0].get());
        EXPECT_EQ(editor->widgetMode, expected);
    }
}

// In OpenGL the view is filled with (120, 75, 205) and the test box shows
// three of its coloured faces in the middle.
TEST_F(Edit2DDraw, FilledViewWithTheColouredBox)
{
    constexpr int kWidth = 200, kHeight = 150;
    plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
    plat::Window* window = plat::CreateWindow("Kestrix-OpenGL", "", nullptr, plat::Rect{0, 0, kWidth, kHeight}, true);
    Project project;
    auto graphics = std::make_unique<GraphicsWindow>(window, nullptr);
    graphics->SetProject(&project);
    graphics->SetEditMode(EDIT_2D, false);
    graphics->SetRect(0, 0, kWidth, kHeight);
    ASSERT_EQ(graphics->paneCount, 1);

    plat::GLContext* context = plat::CreateOffscreenGLContext(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    Draw3DOpenGL::renderingContext = context;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    {
        Draw3DOpenGL drawer(nullptr, nullptr);
        SetScreenDrawer(&drawer);
        graphics->DrawGraphicsWindows();
        ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        SetScreenDrawer(nullptr);
    }
    Draw3DOpenGL::renderingContext = nullptr;
    plat::DestroyGLContext(context);
    graphics->SetProject(nullptr);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    for (auto [x, y] : {std::pair{3, 3}, {kWidth - 4, 3}, {3, kHeight - 4}, {kWidth - 4, kHeight - 4}})
        EXPECT_EQ(pixel(x, y), kEdit2DBackground) << x << "," << y;
    // The box's faces: at least three distinct pure colours around the middle.
    std::set<uint32_t> faces;
    for (int y = kHeight / 2 - 25; y <= kHeight / 2 + 25; y += 5)
        for (int x = kWidth / 2 - 25; x <= kWidth / 2 + 25; x += 5) {
            const uint32_t c = pixel(x, y);
            for (uint32_t face : {0x0000FFu, 0x00FFFFu, 0x00FF00u, 0xFFFF00u, 0xFF0000u, 0xFF00FFu})
                if (c == face) faces.insert(c);
        }
    EXPECT_GE(faces.size(), 3u);
}
