#include "draw/soft/Draw3DGDI.h"
#include "model/ViewParams.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "model/ImageTestSupport.h"
#include "model/Object.h"
#include "model/SphereCom.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A selected 10-unit sphere at the origin of an object with no lights, seen
// from the front 20 units across a 100-pixel picture: the disc's radius is
// 25 pixels about the centre. The scanline renderer of the GDI drawer renders.
class DefaultLightingTest : public HeadlessTest {
protected:
    static constexpr int kSize = 100;
    static constexpr uint32_t kBackground = 0x402010;  // 0x00BBGGRR

    void SetUp() override
    {
        HeadlessTest::SetUp();
        auto* sphere = new SphereCom;
        sphere->longitudeDivisions = 48;
        sphere->latitudeDivisions = 24;
        sphere->Build();
        sphere->selected = true;
        object.AddComponent(sphere);
        gdi.CreateRenderers();
        view.viewType = VIEW_FRONT;
        view.eyepoint = {0, 0, 100};
        view.size = 20.0f;
        spec.SetSize(kSize, kSize);
        spec.background = kBackground;
    }
    void TearDown() override
    {
        DeleteAllRenderers();
        HeadlessTest::TearDown();
    }

    // Renders, writes the PNG and reads it back through ImageMagick as
    // red, green, blue bytes, the top row first.
    std::string RenderedPng()
    {
        if (!CurrentRenderer || !CurrentRenderer->Install(&spec)) return {};
        const bool rendered = LaunchRender(nullptr, nullptr, &object, &spec, &view, &options, &images, 0, false);
        CurrentRenderer->End();
        if (!rendered || !images.colour()) return {};
        const std::string path = MakeTempFolder() + "/sphere.png";
        if (!WriteFilePNG(*images.colour(), path, false, 0.0f)) return {};
        return RunTool("convert '" + path + "' -depth 8 rgb:-");
    }

    Object object{"sphere"};
    int32_t surfaceHeight = kSize;
    Draw3DGDI gdi{&surfaceHeight};
    ViewParams view;
    FrameSpec spec;
    ViewOptions options;
    RenderImages images;
};

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

Rgb At(const std::string& raw, int x, int row)
{
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data()) + (size_t(row) * 100 + size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

} // namespace

// With no light of its own the frame is lit by the two default lights: a
// white one towards (1, 1.5, 2) and a warm (1, 1, 0.7) one towards
// (-1, -1.5, -2). The disc is brightest where the sphere faces the white
// light, darkest (the ambient light alone) where it faces neither, and the
// warm light tints the lower left rim, which turns away from the viewer.
TEST_F(DefaultLightingTest, ASphereWithoutLightsIsShadedByTheDefaultLights)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string raw = RenderedPng();
    ASSERT_EQ(raw.size(), size_t(kSize) * kSize * 3);

    // Within the disc, where is the brightest pixel and how far apart are
    // the brightest and the darkest?
    int brightest = -1, darkest = 1000, bx = 0, by = 0;
    for (int row = 0; row < kSize; row++)
        for (int x = 0; x < kSize; x++) {
            const double dx = x + 0.5 - 50.0, dy = 50.0 - (row + 0.5);
            if (dx * dx + dy * dy > 23.0 * 23.0) continue;
            const int sum = At(raw, x, row).Sum();
            if (sum > brightest) brightest = sum, bx = x, by = row;
            darkest = std::min(darkest, sum);
        }
    // The white light's highlight: where the normal halves the angle between
    // the view direction (0, 0, 1) and the light's (0.371, 0.557, 0.743),
    // the normal (0.198, 0.298, 0.932): that share of the radius right of
    // and above the centre.
    EXPECT_NEAR(bx + 0.5 - 50.0, 0.198 * 25.0, 1.5);
    EXPECT_NEAR(50.0 - (by + 0.5), 0.298 * 25.0, 1.5);
    EXPECT_GT(brightest - darkest, 3 * 100) << "the disc is shaded, not flat";

    // Upper right lit, lower left not; the default material is grey.
    const Rgb lit = At(raw, 50 + 9, 50 - 14), unlit = At(raw, 50 - 9, 50 + 14);
    EXPECT_GT(lit.Sum(), unlit.Sum() + 3 * 80);
    EXPECT_NEAR(lit.r, lit.b, 2);
    EXPECT_NEAR(unlit.r, unlit.b, 2);
    // On the lower left rim the warm light adds less blue than red.
    const Rgb rim = At(raw, 50 - 12, 50 + 20);
    EXPECT_GT(rim.Sum(), unlit.Sum());
    EXPECT_GT(rim.r, rim.b + 5);
}

// The renderer's picture holds the scene's surfaces only: the selected
// sphere's selection box and pivot axes, which the drawer draws as lines,
// stay out of it. Outside the disc every pixel is the background.
TEST_F(DefaultLightingTest, ARenderShowsNoSelectionBoxOrAxes)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string raw = RenderedPng();
    ASSERT_EQ(raw.size(), size_t(kSize) * kSize * 3);
    int outside = 0;
    for (int row = 0; row < kSize; row++)
        for (int x = 0; x < kSize; x++) {
            const double dx = x + 0.5 - 50.0, dy = 50.0 - (row + 0.5);
            if (dx * dx + dy * dy < 27.0 * 27.0) continue;
            const Rgb p = At(raw, x, row);
            if (p.r != 0x10 || p.g != 0x20 || p.b != 0x40) outside++;
        }
    EXPECT_EQ(outside, 0);
}
