// The software drawer and the OpenGL drawer (in an off-screen context) draw one scene at the
// same size and view; their pictures must cover the same pixels up to the
// edges, where the two rasterisers may round differently.
#include "draw/DrawerRoles.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/soft/Draw3DGDI.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "platform/GLContext.h"
#include "render/Scanline.h"
#include "support/Headless.h"
#include "OffscreenDrawerTest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160, kHeight = 120;

struct ViewSetup {
    const char* name;
    bool perspective;
    float scale;  // units across the picture (perspective: at unit distance)
};

// A unit cube as six quads, one winding.
void DrawCube(Draw3D& d, float half)
{
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    d.Begin(DRAW_QUADS);
    for (const auto& face : faces)
        for (int corner : face)
            d.Vertex(corner & 1 ? half : -half, corner & 2 ? half : -half, corner & 4 ? half : -half);
    d.End();
}

// A sphere of latitude bands as triangles.
void DrawSphere(Draw3D& d, float radius)
{
    constexpr int kBands = 12, kSegments = 18;
    auto at = [&](int band, int segment) {
        const double theta = M_PI * band / kBands, phi = 2.0 * M_PI * segment / kSegments;
        return Point3{float(radius * std::sin(theta) * std::cos(phi)), float(radius * std::cos(theta)),
                      float(radius * std::sin(theta) * std::sin(phi))};
    };
    d.Begin(DRAW_TRIANGLES);
    for (int b = 0; b < kBands; b++)
        for (int s = 0; s < kSegments; s++) {
            const Point3 p[4] = {at(b, s), at(b + 1, s), at(b + 1, s + 1), at(b, s + 1)};
            for (int i : {0, 1, 2, 0, 2, 3}) d.VertexV(&p[i]);
        }
    d.End();
}

// Polygons in flat colours: a red cube turned towards the eye, a green
// sphere, and a blue floor quad partly behind both.
void DrawSolids(Draw3D& d)
{
    d.SetCullFace(true);
    d.PushMatrix();
    d.Translate(-25.0f, 5.0f, 0.0f);
    d.Rotate(0.6, 'Y');
    d.Rotate(0.4, 'X');
    d.SetColourBytes(255, 0, 0);
    DrawCube(d, 18.0f);
    d.PopMatrix();

    d.PushMatrix();
    d.Translate(28.0f, -4.0f, 12.0f);
    d.SetColourBytes(0, 255, 0);
    DrawSphere(d, 22.0f);
    d.PopMatrix();

    d.SetColourBytes(0, 0, 255);
    d.Begin(DRAW_POLYGON);
    for (const Point3& p : {Point3{-55, -35, -30}, Point3{55, -35, -30}, Point3{55, 20, -30}, Point3{-55, 20, -30}})
        d.VertexV(&p);
    d.End();
}

// A frame and a diagonal in white, drawn over the solids.
void DrawLines(Draw3D& d)
{
    d.SetColourBytes(255, 255, 255);
    d.MoveTo(-62, -42, 20);
    d.LineTo(62, -42, 20);
    d.LineTo(62, 42, 20);
    d.LineTo(-62, 42, 20);
    d.LineTo(-62, -42, 20);
    d.MoveTo(-50, 30, 20);
    d.LineTo(50, -30, 20);
}

// The view both drawers get: the scene 200 units in front of the eye.
void SetUpView(Draw3D& d, const ViewSetup& v, FrameView* pane)
{
    pane->x0 = 0, pane->y0 = 0, pane->x1 = kWidth, pane->y1 = kHeight;
    pane->scale = v.scale;
    pane->nearDistance = 10.0f;
    pane->perspective = v.perspective;
    Float4x4 view;
    view.m[14] = -200.0f;
    d.SetViewMatrix(view);
    d.SetPerspective(v.perspective);
    d.SetPerspectiveLimits(-10.0, -5.0);
    d.SetFieldOfView(90.0);
    // View units to pixels as a pane maps them: the pane's scale across.
    d.SetScreenRect(0, 0, kWidth, kHeight);
    const double half = v.scale / 2.0, aspect = double(kHeight) / kWidth;
    Float4x4 screen;
    d.BuildScreenMatrix(screen.m, -half, half, -half * aspect, half * aspect, -2500.0, 2500.0);
    d.SetScreenMatrix(screen);
}

std::unique_ptr<TBBitmap24> DrawWithSoftware(const ViewSetup& v)
{
    int32_t height = kHeight;
    Draw3DGDI drawer(&height);
    Scanline engine;
    auto image = std::make_unique<TBBitmap24>(kWidth, kHeight, nullptr, 24);
    drawer.SetViewport(0, 0, kWidth - 1, kHeight - 1);
    if (!drawer.BeginImage(image.get())) return nullptr;
    drawer.SetEngine(&engine);
    FrameView pane;
    SetUpView(drawer, v, &pane);
    drawer.BeginFrame(&pane);
    DrawSolids(drawer);
    drawer.EndFrame();
    DrawLines(drawer);
    drawer.EndImage();
    drawer.SetEngine(nullptr);
    return image;
}

uint32_t Rgb(const TBBitmap24& image, int x, int y)
{
    const uint8_t* p = image.Row(y) + 3 * size_t(x);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

using Mask = std::vector<bool>;

Mask Covered(const TBBitmap24& image, const std::function<bool(uint32_t)>& test)
{
    Mask mask(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) mask[size_t(y) * kWidth + x] = test(Rgb(image, x, y));
    return mask;
}

struct Disagreement {
    int area = 0;       // pixels covered in either picture
    int differing = 0;  // covered in one only
    int farOff = 0;     // of those, further than the tolerance from the other's coverage
};

// Pixels covered by one mask and not the other must lie within `reach`
// pixels of the other's coverage: the two differ at the edges only.
Disagreement Compare(const Mask& a, const Mask& b, int reach)
{
    auto near = [&](const Mask& m, int x, int y) {
        for (int dy = -reach; dy <= reach; dy++)
            for (int dx = -reach; dx <= reach; dx++) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < kWidth && v < kHeight && m[size_t(v) * kWidth + u]) return true;
            }
        return false;
    };
    Disagreement d;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const size_t i = size_t(y) * kWidth + x;
            d.area += a[i] || b[i];
            if (a[i] == b[i]) continue;
            d.differing++;
            if (!near(a[i] ? b : a, x, y)) d.farOff++;
        }
    return d;
}

class DrawerCompare : public OffscreenDrawerTest {
protected:
    DrawerCompare() : OffscreenDrawerTest(kWidth, kHeight) {}

    void SetUp() override
    {
        saved = theDrawers;
        theDrawers.role = ROLE_SCREEN;
        OffscreenDrawerTest::SetUp();
    }
    void TearDown() override
    {
        OffscreenDrawerTest::TearDown();
        theBitmapLists.Install(nullptr);
        theDrawers = saved;
    }

    std::unique_ptr<TBBitmap24> DrawWithGL(const ViewSetup& v)
    {
        FrameView pane;
        SetUpView(*drawer, v, &pane);
        drawer->BeginFrame(&pane);
        drawer->Clear(0x000000, true, true);
        drawer->SetLighting(false);
        DrawSolids(*drawer);
        drawer->SetDepthTest(false);
        DrawLines(*drawer);
        drawer->EndFrame();
        return ReadPicture();
    }

    DrawerGlobals saved;
};

} // namespace

TEST_F(DrawerCompare, BothDrawersCoverTheSamePixels)
{
    const ViewSetup views[] = {{"orthographic", false, 160.0f}, {"perspective", true, 0.8f}};
    const std::string folder = MakeTempFolder();
    for (const ViewSetup& v : views) {
        SCOPED_TRACE(v.name);
        auto soft = DrawWithSoftware(v);
        auto hard = DrawWithGL(v);
        ASSERT_TRUE(soft && hard);
        ASSERT_EQ(hard->width, kWidth);
        ASSERT_EQ(hard->height, kHeight);

        // Everything drawn, then each colour on its own: the nearer solid
        // hides the farther one in the same places in both. Solid edges may
        // round either way, so differing pixels lie within two pixels of
        // the other's coverage and are few. The software drawer's lines run
        // between whole pixels, the GL lines between the exact points, so
        // where a line lies on a pixel boundary the two are one pixel apart
        // along its whole length: for lines only the distance is checked.
        struct Layer {
            const char* what;
            std::function<bool(uint32_t)> test;
            int reach;
            double share;
        } layers[] = {
            {"anything", [](uint32_t c) { return c != 0; }, 2, 0.1},
            {"solids", [](uint32_t c) { return c != 0 && c != 0xFFFFFF; }, 2, 0.06},
            {"cube", [](uint32_t c) { return c == 0xFF0000; }, 2, 0.06},
            {"sphere", [](uint32_t c) { return c == 0x00FF00; }, 2, 0.06},
            {"floor", [](uint32_t c) { return c == 0x0000FF; }, 2, 0.06},
            {"lines", [](uint32_t c) { return c == 0xFFFFFF; }, 1, 1.0},
        };
        for (const Layer& layer : layers) {
            const Mask a = Covered(*soft, layer.test), b = Covered(*hard, layer.test);
            const Disagreement d = Compare(a, b, layer.reach);
            EXPECT_GT(d.area, 100) << layer.what;
            EXPECT_EQ(d.farOff, 0) << layer.what;
            EXPECT_LE(d.differing, layer.share * d.area) << layer.what << ": " << d.differing << " of " << d.area;
        }

        // Both pictures as real PNG files of the right size.
        const std::string a = folder + "/" + v.name + "-soft.png", b = folder + "/" + v.name + "-gl.png";
        ASSERT_TRUE(WriteFilePNG(*soft, a, false, 0.0f));
        ASSERT_TRUE(WriteFilePNG(*hard, b, false, 0.0f));
        for (const std::string& path : {a, b}) {
            FILE* identify = popen(("identify -format '%m %w %h' '" + path + "' 2>/dev/null").c_str(), "r");
            ASSERT_NE(identify, nullptr);
            char answer[64] = {};
            const size_t got = fread(answer, 1, sizeof answer - 1, identify);
            const int status = pclose(identify);
            if (status != 0 || got == 0) GTEST_SKIP() << "identify is not installed";
            EXPECT_STREQ(answer, "PNG 160 120");
        }
        // The tool counts the differing pixels from the files alone; a
        // picture compared with itself has none.
        FILE* compare = popen(("compare -metric AE -fuzz 0 '" + a + "' '" + a + "' null: 2>&1").c_str(), "r");
        ASSERT_NE(compare, nullptr);
        char count[64] = {};
        ASSERT_GT(fread(count, 1, sizeof count - 1, compare), 0u);
        pclose(compare);
        EXPECT_EQ(std::atoi(count), 0) << count;
        compare = popen(("compare -metric AE -fuzz 0 '" + a + "' '" + b + "' null: 2>&1").c_str(), "r");
        ASSERT_NE(compare, nullptr);
        std::fill(std::begin(count), std::end(count), 0);
        ASSERT_GT(fread(count, 1, sizeof count - 1, compare), 0u);
        pclose(compare);
        const Disagreement all = Compare(Covered(*soft, [](uint32_t c) { return c != 0; }),
                                         Covered(*hard, [](uint32_t c) { return c != 0; }), 2);
        // Pixels differing in colour include those covered by both in other colours.
        EXPECT_GE(std::atoi(count), all.differing) << count;
        EXPECT_LT(std::atoi(count), kWidth * kHeight / 10) << count;
    }
}

// A label drawn through the GL drawer lights exactly the pixels its one-bit
// picture holds, from a display list made once and kept by the bitmap.
TEST_F(DrawerCompare, LabelBitmapDrawsThroughItsDisplayList)
{
    TBBitmap label(60, 16, "Kx 42", 0x000000, 0xFFFFFF, 1, -1);
    ASSERT_EQ(label.bitsPerPixel, 1);
    int set = 0;
    for (int y = 0; y < label.height; y++)
        for (int x = 0; x < label.width; x++) set += label.GetPixel(x, y) == 0xFFFFFFFF;
    ASSERT_GT(set, 10);

    drawer->Begin2D(0, 0, kWidth, kHeight);
    drawer->Clear(0x000000, true, false);
    drawer->SetColourBytes(255, 255, 255);
    drawer->SetRasterPos2D(30, 40);
    const int64_t before = drawer->GetDrawCallCount();
    drawer->DrawImageAlt(&label, true);
    EXPECT_EQ(drawer->GetDrawCallCount() - before, 1);
    const uint32_t list = label.displayList;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(label.GetDisplayList(), list);

    auto picture = ReadPicture();
    ASSERT_TRUE(picture);
    int lit = 0, wrong = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const bool on = Rgb(*picture, x, y) == 0xFFFFFF;
            lit += on;
            wrong += on != (label.GetPixel(x - 30, y - 40) == 0xFFFFFFFF);
        }
    EXPECT_EQ(lit, set);
    EXPECT_EQ(wrong, 0);

    // The software drawer puts the same picture in the same place.
    int32_t height = kHeight;
    Draw3DGDI soft(&height);
    TBBitmap24 image(kWidth, kHeight, nullptr, 24);
    ASSERT_NE(soft.BeginImage(&image), nullptr);
    soft.SetRasterPos2D(30, 40);
    soft.DrawImageAlt(&label, true);
    soft.EndImage();
    int same = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) same += (Rgb(image, x, y) == 0xFFFFFF) == (Rgb(*picture, x, y) == 0xFFFFFF);
    EXPECT_EQ(same, kWidth * kHeight);

    // The bitmap lets its list go; a new one is made on the next draw.
    label.ReleaseDisplayList();
    EXPECT_EQ(label.displayList, 0u);
    EXPECT_FALSE(glIsList(list));
    drawer->DrawImageAlt(&label, false);  // no list asked for: drawn from the rows
    EXPECT_EQ(label.displayList, 0u);
}
