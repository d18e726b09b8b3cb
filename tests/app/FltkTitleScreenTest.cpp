// The title screen of the running program on a real X display: the built-in
// splash picture centred on the view background, its credits and the texts
// around it. KX_SCREENSHOT_DIR keeps a screenshot to look at.
#include "FltkShellFixture.h"

#include "app/GuiColors.h"
#include "app/ShellState.h"
#include "program/MainWndProc.h"
#include "edit/preview/EditTitle.h"
#include "model/Bitmap.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

class FltkTitleScreen : public FltkShellTest {
protected:
    // The program started and showing its title screen.
    bool StartOnTitleScreen()
    {
        if (!StartProgram()) return false;
        // The title screen's timer counts from the start: on a busy machine
        // the start-up alone can use its five seconds. Keep the title up.
        plat::KillTimer(theFrame->GetHwnd(), 1);
        if (theFrame->GetEditMode() != EDIT_TITLE) ChangeEditMode(EDIT_TITLE, true);
        PumpFor(800);
        return theFrame->GetEditMode() == EDIT_TITLE;
    }
};

TEST_F(FltkTitleScreen, ShowsTheSplashPictureCentred)
{
    ASSERT_TRUE(StartOnTitleScreen());
    const EditTitle* title = theGraphicsWindow->titleEditor.get();
    ASSERT_NE(title->image, nullptr);
    EXPECT_EQ(title->Caption(), "'Kestrix' by Tarnwick");

    plat::Window* views = theFrame->graphics()->GetHwnd();
    int sx = 0, sy = 0;
    plat::ClientToScreen(views, sx, sy);
    const plat::Rect client = plat::GetClientRect(views);
    theFrame->DrawGraphicsWindows(0);
    plat::SyncScreen();
    const std::vector<uint32_t> pixels = plat::CaptureScreen(sx, sy, client.Width(), client.Height());
    ASSERT_EQ(pixels.size(), size_t(client.Width()) * client.Height());
    auto at = [&](int x, int yUp) { return pixels[size_t(client.Height() - 1 - yUp) * client.Width() + x]; };

    // The background is the scheme's view background (0xBBGGRR there, 0xRRGGBB here).
    const uint32_t bg = GuiColor(GC_VIEW_BACKGROUND);
    const uint32_t background = (bg & 0xFF) << 16 | (bg & 0xFF00) | (bg >> 16 & 0xFF);
    EXPECT_EQ(at(2, 2), background);
    EXPECT_EQ(at(client.Width() - 3, client.Height() - 3), background);
    // The picture lies centred in the inner area, inside a black outline.
    const int w = title->image->width, h = title->image->height;
    const int ix = (30 + client.Width() - 30 - w) >> 1, iy = (25 + client.Height() - 20 - h) >> 1;
    EXPECT_EQ(at(ix - 1, iy + h / 2), 0u);
    EXPECT_EQ(at(ix + w, iy + h / 2), 0u);
    std::set<uint32_t> inside;
    for (int y = iy + h / 2; y < iy + h; y++)
        for (int x = ix; x < ix + w; x++) inside.insert(at(x, y));
    EXPECT_GT(inside.size(), 1u);
    EXPECT_FALSE(inside.count(background));

    if (const char* dir = std::getenv("KX_SCREENSHOT_DIR"); dir && *dir)
        Shell(std::string("import -window root '") + dir + "/kestrix-title-screen.png'");
}

// The program's first title card goes to the screen through the window
// system, before the GL driver has drawn anything; the GL drawing that
// follows must not change a pixel of it, with the splash picture and without.
TEST_F(FltkTitleScreen, CardPutThroughTheWindowSystemEqualsTheGLDrawing)
{
    ASSERT_TRUE(StartOnTitleScreen());
    EditTitle* title = theGraphicsWindow->titleEditor.get();
    ASSERT_NE(title->image, nullptr);

    plat::Window* views = theFrame->graphics()->GetHwnd();
    // The window the program puts its first card on.
    ASSERT_EQ(views, theShell.openGLWindow);
    int sx = 0, sy = 0;
    plat::ClientToScreen(views, sx, sy);
    const plat::Rect client = plat::GetClientRect(views);
    const ViewPane* pane = theGraphicsWindow->GetPane(0);
    ASSERT_NE(pane, nullptr);
    auto capture = [&] {
        plat::SyncScreen();
        return plat::CaptureScreen(sx + pane->left, sy + client.Height() - pane->top, pane->right - pane->left,
                                   pane->top - pane->bottom);
    };
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture ? "with the splash picture" : "without a picture");
        if (!withPicture) title->image.reset();
        theFrame->DrawGraphicsWindows(0);
        const std::vector<uint32_t> drawn = capture();
        // Something else first, so that what is read back is the put card.
        const plat::WindowFill black{0, 0, client.Width(), client.Height(), 0};
        ASSERT_TRUE(plat::FillWindowRects(views, &black, 1));
        const std::vector<uint32_t> cleared = capture();
        ASSERT_NE(cleared, drawn);
        ASSERT_TRUE(title->MakeCardRects(pane->left, pane->bottom, pane->right, pane->top, views));
        const std::vector<uint32_t> put = capture();
        ASSERT_EQ(put.size(), drawn.size());
        size_t differing = 0;
        for (size_t i = 0; i < put.size(); i++) differing += put[i] != drawn[i];
        EXPECT_EQ(differing, 0u);
    }
}
