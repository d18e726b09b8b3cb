#include "app/BaseWindow.h"
#include "draw/soft/Draw3DGDI.h"
#include "platform/Drawing2D.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include <vector>

using namespace plat;

namespace {

class BaseWindows : public HeadlessTest {
protected:
    Window* MakeWindow(int width, int height)
    {
        RegisterClass("Kx-Pane", DefWindowProc);
        return CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, width, height}, true);
    }
};

// A layout class: it re-arranges its panes in SetRect.
class LayoutWindow : public TopLevelWindow {
public:
    using TopLevelWindow::TopLevelWindow;
    void SetRect(int x, int y, int w, int h) override
    {
        layouts.push_back({x, y, w, h});
        TopLevelWindow::SetRect(x, y, w, h);
    }
    std::vector<std::vector<int>> layouts;
};

TEST_F(BaseWindows, NewObjectsAndTheirRectangles)
{
    BaseWindow base(nullptr);
    EXPECT_STREQ(base.GetClassName(), "BaseWIndow");
    EXPECT_STREQ(base.name, "BaseWindow");
    EXPECT_EQ(base.eventHook, nullptr);
    EXPECT_FALSE(base.GetFlag());
    EXPECT_FALSE(base.IsWindowObject());
    EXPECT_EQ(base.shownState, -1);
    // The rectangle is (0, 0, 100, 100) while width and height are 0 until set.
    EXPECT_EQ((std::vector<int>{base.left, base.bottom, base.right, base.top, base.width, base.height}),
              (std::vector<int>{0, 0, 100, 100, 0, 0}));

    base.SetRect(10, 20, 5, 5);
    base.SetSize(30, 40);
    EXPECT_EQ((std::vector<int>{base.left, base.bottom, base.right, base.top, base.width, base.height}),
              (std::vector<int>{10, 20, 40, 60, 30, 40}));
    // Left and bottom edges are inside, right and top edges are not.
    EXPECT_TRUE(base.ContainsPoint(10, 20));
    EXPECT_TRUE(base.ContainsPoint(39, 59));
    EXPECT_FALSE(base.ContainsPoint(40, 30));
    EXPECT_FALSE(base.ContainsPoint(20, 60));
    EXPECT_FALSE(base.ContainsPoint(9, 30));

    TopLevelWindow top(nullptr);
    WindowObject pane(nullptr, &top);
    EXPECT_TRUE(pane.IsWindowObject());
    EXPECT_STREQ(pane.name, "WindowObject");
    EXPECT_EQ(pane.owner, &top);
    EXPECT_EQ(top.owner, &top);
    EXPECT_STREQ(top.GetClassName(), "TopLevelWindow");
    EXPECT_EQ((std::vector<int>{pane.drawBuffer, pane.preferredHeight, pane.GetHeight()}), (std::vector<int>{1, 100, 100}));
    pane.SetUserData(42);
    EXPECT_EQ(pane.preferredHeight, 42);
    top.SetOuterRect(5, 6, 70, 80);
    EXPECT_EQ((std::vector<int>{top.outerLeft, top.outerTop, top.outerRight, top.outerBottom}),
              (std::vector<int>{5, 6, 75, 86}));
    base.SetOuterRect(5, 6, 70, 80); // no effect on a plain window
    EXPECT_EQ(base.left, 10);
}

TEST_F(BaseWindows, RelayoutLaysOutAgainWithoutMoving)
{
    LayoutWindow frame(nullptr);
    frame.SetRect(0, 0, 640, 480);
    frame.SetSize(800, 600);
    frame.Relayout();
    ASSERT_EQ(frame.layouts.size(), 2u);
    EXPECT_EQ(frame.layouts.back(), (std::vector<int>{0, 0, 800, 600}));
}

// A drawer attached to a pane flips y with the pane's height, not with the
// extent it was made with, and reads its own extent again once detached.
TEST_F(BaseWindows, DrawingBracketLendsThePaneExtent)
{
    Window* w = MakeWindow(40, 30);
    int32_t deviceExtent[6] = {600, 800, 0, 0, 800, 600};
    Draw3DGDI gdi(deviceExtent);
    {
        TopLevelWindow top(nullptr);
        WindowObject pane(w, &top);
        pane.SetRect(0, 0, 40, 30);
        pane.BeginDrawing(&gdi, "", -1, nullptr);
        EXPECT_EQ(pane.drawContext, &gdi);
        gdi.BeginPaint(w);
        gdi.SetColourBytes(255, 0, 0);
        gdi.FillRect2D(0, 0, 2, 2); // the pane's bottom-left corner
        gdi.EndPaint(w);
        pane.EndDrawing("", -1, nullptr);
        EXPECT_EQ(pane.drawContext, nullptr);
    }
    const PixelRows picture = GetWindowPicture(w);
    ASSERT_TRUE(picture.Valid());
    const uint8_t* corner = picture.At(0, 0); // row 0 is the bottom row
    EXPECT_EQ((std::vector<int>{corner[2], corner[1], corner[0]}), (std::vector<int>{255, 0, 0}));
    // The pane is gone: the drawer reads its own extent again.
    EXPECT_EQ(gdi.GetBaseState().backEndValue, static_cast<void*>(deviceExtent));
}

TEST_F(BaseWindows, WindowObjectsDrawIntoTheBackBuffer)
{
    RecordingDrawer drawer;
    TopLevelWindow top(nullptr);
    WindowObject pane(nullptr, &top);
    pane.BeginDrawing(&drawer, "..\\src\\WindowObject", 12, "Test");
    ASSERT_EQ(drawer.Count("SetDrawToFront"), 1);
    EXPECT_EQ(drawer.Calls("SetDrawToFront")[0].args, std::vector<double>{0.0});
    pane.EndDrawing("", -1, nullptr);

    drawer.ClearCalls();
    BaseWindow plain(nullptr);
    plain.BeginDrawing(&drawer, "", -1, nullptr);
    EXPECT_EQ(drawer.Count("SetDrawToFront"), 0);
    plain.EndDrawing("", -1, nullptr);
}

// Rows move inside the rectangle only; the window is repainted afterwards.
TEST_F(BaseWindows, ScrollContentsMovesRowsInsideTheRectangle)
{
    Window* w = MakeWindow(20, 10);
    BaseWindow pane(w);
    pane.SetRect(0, 0, 20, 10);
    struct Case {
        int dy;
        std::vector<int> rows; // the source row each row of column 8 shows afterwards
    } cases[] = {
        {2, {0, 1, 4, 5, 6, 7, 6, 7, 8, 9}},  // down: the uncovered rows 6 and 7 stay as they were
        {-3, {0, 1, 2, 3, 4, 2, 3, 4, 8, 9}}, // up
        {9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // further than the rectangle: nothing comes in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        DrawingContext* dc = GetWindowContext(w);
        ASSERT_NE(dc, nullptr);
        const PixelRows rows = dc->Picture();
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 20; x++) rows.At(x, y)[0] = static_cast<uint8_t>(y);
        Headless().invalidated.clear();
        pane.ScrollContents(c.dy, 5, 2, 15, 8);
        std::vector<int> column, outside;
        for (int y = 0; y < 10; y++) {
            column.push_back(rows.At(8, y)[0]);
            outside.push_back(rows.At(15, y)[0]);
        }
        EXPECT_EQ(column, c.rows);
        EXPECT_EQ(outside, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(Headless().invalidated, std::vector<Window*>{w});
        EXPECT_EQ(pane.drawContext, nullptr);
    }
}

} // namespace
