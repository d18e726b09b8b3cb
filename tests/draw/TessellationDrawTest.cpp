// The "Show Tessellation" inspection drawing, read back from an off-screen GL
// screen drawer.
#include "draw/TessellationDraw.h"

#include "draw/DrawerRoles.h"
#include "foundation/Triangulate.h"
#include "platform/GLContext.h"
#include "OffscreenDrawerTest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class TessellationDrawTest : public OffscreenDrawerTest {
protected:
    void TearDown() override
    {
        ShowTessellation = false;
        theDrawers = DrawerGlobals{};
        OffscreenDrawerTest::TearDown();
    }

    // The screen drawer has last shown a white view 100 units across 64 pixels.
    void ShowWhiteViewOnScreen()
    {
        BeginFrame();
        drawer->Clear(0x00FFFFFF, true, true);
        drawer->EndFrame();
        SetScreenDrawer(drawer.get());
    }

    // Every pixel as 0x00BBGGRR, rows from the bottom.
    std::vector<uint32_t> Pixels()
    {
        glFinish();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        std::vector<uint32_t> out;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            out.push_back(rgba[i] | rgba[i + 1] << 8 | rgba[i + 2] << 16);
        return out;
    }
};

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

} // namespace

// A square with a square hole, placed 5 units to the right: the ring's
// triangles in the inside colour, the hole and the rest of the bounding
// rectangle in the outside colour, the outlines as constraint lines and their
// points as constrained markers; beyond the rectangle the cleared background.
// The notice waits with the picture up.
TEST_F(TessellationDrawTest, ShowTessellationDrawsEachTriangulationBeforeItsNotice)
{
    ShowWhiteViewOnScreen();
    ShowTessellation = true;

    const Point3 points[] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0},
                             {-8, -8, 0},   {-8, 8, 0},   {8, 8, 0},   {8, -8, 0}};
    const int lengths[] = {4, 4};
    int count = 0;
    std::vector<int32_t> triangles;
    ASSERT_EQ(TriangulateOutline(points, lengths, Quaternion(), Point3{5, 0, 0}, 2, count, triangles), 1);
    EXPECT_EQ(count, 8);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Click OK to continue");

    const std::vector<uint32_t> pixels = Pixels();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    int inside = 0, outside = 0, constraint = 0, marked = 0, background = 0;
    double insideX = 0.0;
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            const uint32_t p = pixels[size_t(y * kSize + x)];
            if (Near(p, kTessellationInside)) {
                inside++;
                insideX += x + 0.5;
            }
            outside += Near(p, kTessellationOutside);
            constraint += Near(p, kTessellationConstraint);
            marked += Near(p, kTessellationConstrainedPoint);
            background += Near(p, kTessellationBackground);
        }
    // The ring covers 1344 square units, 0.4096 pixels each, less its lines.
    EXPECT_GT(inside, 250);
    EXPECT_LT(inside, 560);
    EXPECT_GT(outside, 800);
    EXPECT_GT(constraint, 80);
    EXPECT_GT(marked, 20);
    EXPECT_GT(background, 100);
    // The placement moved it 5 units (3.2 pixels) right of the view's centre.
    ASSERT_GT(inside, 0);
    EXPECT_NEAR(insideX / inside, kSize / 2 + 3.2, 0.8);
    // The hole's middle is outside; the rectangle ends short of the left edge.
    EXPECT_TRUE(Near(pixels[size_t(28 * kSize + 36)], kTessellationOutside));
    EXPECT_TRUE(Near(pixels[size_t(32 * kSize + 2)], kTessellationBackground));
}

// With the switch off nothing is drawn and no notice waits.
TEST_F(TessellationDrawTest, NothingWhileTheSwitchIsOff)
{
    ShowWhiteViewOnScreen();
    const Point3 points[] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
    const int lengths[] = {4};
    int count = 0;
    std::vector<int32_t> triangles;
    ASSERT_EQ(TriangulateOutline(points, lengths, Quaternion(), Point3(), 1, count, triangles), 1);
    EXPECT_TRUE(Boxes().empty());
    for (uint32_t p : Pixels()) ASSERT_TRUE(Near(p, 0x00FFFFFF));
}
