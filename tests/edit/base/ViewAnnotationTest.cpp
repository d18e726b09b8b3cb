// What a pane draws besides its scene: the rotate guide with its hit test, the
// name label, the axis cross, the frame and the grid, through a recording
// drawer and, read back pixel by pixel, through the GL drawer.
#include "draw/DrawerRoles.h"
#include "draw/OffscreenDrawerTest.h"
#include "draw/soft/Draw3DGDI.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"
#include "model/Bitmap.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "draw/ViewOverlays.h"
#include "edit/base/ViewPane.h"
#include "platform/GLContext.h"
#include "support/RecordingDrawer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

namespace {

ViewPane PaneOf(int32_t type, int width, int height)
{
    ViewPane pane;
    pane.view.Reset(1, type);
    pane.SetPaneSize(width, height);
    pane.SetViewType(type);
    return pane;
}

std::vector<std::string> Texts(const RecordingDrawer& drawer)
{
    std::vector<std::string> texts;
    for (const DrawCall& c : drawer.calls)
        if (c.name == "DrawText" && c.depth == 0) texts.push_back(c.text);
    return texts;
}

}  // namespace

TEST(ViewAnnotation, RotateGuideLayoutAndClasses)
{
    ViewPane small = PaneOf(VIEW_FRONT, 100, 50);
    RecordingDrawer drawer;
    small.DrawArcRotateCircle(&drawer, 0xFFFFFF);
    EXPECT_EQ(small.guideRadius, 18);
    EXPECT_EQ(drawer.Count("FrameRect2D"), 0);  // too small to show

    ViewPane pane = PaneOf(VIEW_FRONT, 100, 60);
    pane.DrawArcRotateCircle(&drawer, 0xFFFFFF);
    EXPECT_EQ(pane.guideRadius, 22);
    EXPECT_EQ(drawer.Count("FrameRect2D"), 4);
    EXPECT_EQ(drawer.Count("LineTo2D"), 4 * 17);
    EXPECT_EQ(pane.guideQuarter[0][0], 22);
    EXPECT_EQ(pane.guideQuarter[16][1], 22);
    // Resized, the guide is laid out again before it is drawn.
    pane.SetPaneSize(200, 200);
    pane.DrawArcRotateCircle(&drawer, 0xFFFFFF);
    EXPECT_EQ(pane.guideRadius, 75);
    EXPECT_EQ(pane.guideRightX, 175);

    const int cx = pane.guideCenterX, cy = pane.guideCenterY;
    const struct {
        int x, y, hit;
    } cases[] = {
        {cx, cy, 0},           {175 + 5, cy, 1},     {175 + 6, cy, 3},     {25, cy + 5, 1},
        {cx + 5, 175, 2},      {cx, 25 - 5, 2},      {cx + 6, 175 + 6, 3}, {cx + 50, cy + 50, 0},
        {cx + 60, cy + 60, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(pane.HitArcRotateGuide(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(ViewAnnotation, NameLabelIsHitWhereItWasDrawn)
{
    ViewPane pane = PaneOf(VIEW_TOP, 400, 300);
    RecordingDrawer drawer;
    pane.DrawViewNameLabel(&drawer, "Top", 0xFFFFFF);
    EXPECT_EQ(pane.labelWidth, 0);  // this drawer knows no text widths
    pane.labelWidth = 30;
    EXPECT_TRUE(pane.HitViewLabel(20, 300 - 15));
    EXPECT_FALSE(pane.HitViewLabel(20, 300 - 5));
    EXPECT_FALSE(pane.HitViewLabel(50, 300 - 15));
    EXPECT_EQ(Texts(drawer), (std::vector<std::string>{"Top", "Top"}));
}

TEST(ViewAnnotation, AxisViewsNameTheirScreenAxes)
{
    const struct {
        int32_t type;
        std::vector<std::string> names;
    } cases[] = {
        {VIEW_FRONT, {"X", "Y"}},
        {VIEW_LEFT, {"Z", "Y"}},  // +z points left
        {VIEW_TOP, {"X", "Z"}},   // +z points down
        {VIEW_PERSPECTIVE, {}},
    };
    for (const auto& c : cases) {
        ViewPane pane = PaneOf(c.type, 400, 300);
        RecordingDrawer drawer;
        pane.DrawAnnotations(&drawer, true);
        // The grid labels are numbers; the rest are the name and the axes.
        std::vector<std::string> words;
        for (const std::string& t : Texts(drawer))
            if (t.find_first_of("0123456789") == std::string::npos) words.push_back(t);
        ASSERT_GE(words.size(), 2u);
        EXPECT_EQ(words[0], ViewTypeName(c.type));
        EXPECT_EQ(words[1], ViewTypeName(c.type));
        const std::vector<std::string> axisNames(words.begin() + 2, words.end());
        // Each name twice: shadow, then colour.
        std::vector<std::string> expected;
        for (int pass = 0; pass < 2; pass++)
            for (const std::string& n : c.names) expected.push_back(n);
        EXPECT_EQ(axisNames, expected) << ViewTypeName(c.type);
        EXPECT_EQ(drawer.Count("Begin2D"), 1);
        EXPECT_EQ(drawer.Count("End2D"), 1);
    }
    // The Left view's horizontal axis is drawn leftwards from its corner.
    ViewPane left = PaneOf(VIEW_LEFT, 400, 300);
    RecordingDrawer drawer;
    left.DrawAxisIndicator(&drawer, "Z", "Y", 0xFF0000, 0x00FF00, true, false);
    const std::vector<DrawCall> lines = drawer.Calls("LineTo2D");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].args, (std::vector<double>{21 + 34 - 20, 19}));
}

namespace {

class ViewAnnotationGL : public OffscreenDrawerTest {
protected:
    ViewAnnotationGL() : OffscreenDrawerTest(200, 150) {}

    std::array<int, 3> Pixel(int x, int y)
    {
        glFinish();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    int CountPixels(int x0, int y0, int x1, int y1, std::array<int, 3> colour)
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += Pixel(x, y) == colour;
        return n;
    }
};

}  // namespace

TEST_F(ViewAnnotationGL, AFrontPaneShowsItsNameAxesFrameAndGrid)
{
    ViewPane pane = PaneOf(VIEW_FRONT, 200, 150);
    drawer->Clear(0x000000, true, true);
    pane.DrawDocument(drawer.get(), nullptr, true);

    const std::array<int, 3> white{255, 255, 255}, frame{210, 210, 210};
    // The frame along the pane's edges.
    EXPECT_EQ(Pixel(0, 75), frame);
    EXPECT_EQ(Pixel(199, 75), frame);
    EXPECT_EQ(Pixel(100, 149), frame);
    // The name label below the top left corner.
    EXPECT_GT(CountPixels(15, 120, 60, 145, white), 10);
    // The axis cross: X in red to the right of its corner, Y in green above.
    EXPECT_EQ(Pixel(30, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(20, 30), (std::array<int, 3>{0, 255, 0}));
    // Grid lines every 10 pixels (10 units at one unit a pixel), in grey.
    int greyColumns = 0;
    for (int x = 60; x < 140; x++) greyColumns += Pixel(x, 100) == (std::array<int, 3>{0x66, 0x66, 0x66});
    EXPECT_GE(greyColumns, 6);
    EXPECT_LE(greyColumns, 10);
}

class ViewAnnotationGDI : public HeadlessTest {};

TEST_F(ViewAnnotationGDI, TheSoftDrawerShowsTheNameAndTheFrame)
{
    const DrawerGlobals saved = theDrawers;
    theDrawers.role = ROLE_SCREEN;
    TBBitmap24 image(200, 150, nullptr, 24);
    int32_t height = 150;
    Draw3DGDI drawer{&height};
    drawer.SetViewport(0, 0, 199, 149);
    ASSERT_NE(drawer.BeginImage(&image), nullptr);
    ViewPane pane = PaneOf(VIEW_FRONT, 200, 150);
    pane.DrawDocument(&drawer, nullptr, true);
    drawer.EndImage();
    theDrawers = saved;

    auto rgb = [&](int x, int y) {
        const uint8_t* p = image.Row(y) + size_t(x) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(rgb(0, 75), 0xD2D2D2u);
    int white = 0;
    for (int y = 120; y < 150; y++)
        for (int x = 15; x < 70; x++) white += rgb(x, y) == 0xFFFFFFu;
    EXPECT_GT(white, 10);
}

namespace {

class FourPanesGL : public OffscreenDrawerTest {
protected:
    FourPanesGL() : OffscreenDrawerTest(400, 300) {}
    // The test draws through the mesh caches as start-up installs them; the
    // tests after it find the drawing it found.
    void TearDown() override
    {
        theMeshCacheDrawing = savedCaches;
        OffscreenDrawerTest::TearDown();
    }
    MeshCacheDrawing savedCaches = theMeshCacheDrawing;

    std::array<int, 3> Pixel(const std::vector<uint8_t>& rgba, int x, int y)
    {
        const size_t i = (static_cast<size_t>(y) * 400 + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

}  // namespace

TEST_F(FourPanesGL, EachPaneOfAWindowShowsTheObjectItsNameAndItsFrame)
{
    InstallMeshArrayDrawing();  // as start-up does
    Object object("thing");
    object.SetLayerTable(std::make_unique<LayerTable>());
    auto* cube = new CubeCom();
    cube->SetSize(60, 60, 60);
    object.AddComponent(cube);
    const struct {
        int32_t type;
        int left, bottom;
    } panes[] = {{VIEW_TOP, 0, 150}, {VIEW_PERSPECTIVE, 200, 150}, {VIEW_FRONT, 0, 0}, {VIEW_LEFT, 200, 0}};
    drawer->Clear(0x000000, true, true);
    for (const auto& p : panes) {
        ViewPane pane;
        pane.view.Reset(1, p.type);
        pane.left = p.left, pane.bottom = p.bottom;
        pane.SetPaneSize(200, 150);
        pane.shading = 1;
        pane.SetViewType(p.type);
        if (p.type == VIEW_PERSPECTIVE) pane.Dolly(0.5f);
        pane.DrawDocument(drawer.get(), &object, true);
    }
    glFinish();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
    const std::array<int, 3> black{0, 0, 0}, frame{210, 210, 210}, white{255, 255, 255};
    for (const auto& p : panes) {
        SCOPED_TRACE(ViewTypeName(p.type));
        // The cube covers the pane's centre, lit: neither background nor grid.
        const std::array<int, 3> centre = Pixel(rgba, p.left + 100 + 3, p.bottom + 75 + 3);
        EXPECT_NE(centre, black);
        EXPECT_NE(centre, (std::array<int, 3>{0x66, 0x66, 0x66}));
        EXPECT_EQ(Pixel(rgba, p.left, p.bottom + 40), frame);
        int lit = 0;
        for (int y = p.bottom + 120; y < p.bottom + 150; y++)
            for (int x = p.left + 15; x < p.left + 80; x++) lit += Pixel(rgba, x, y) == white;
        EXPECT_GT(lit, 10);
    }
}
