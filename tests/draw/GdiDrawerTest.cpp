#include "draw/soft/Draw3DGDI.h"
#include "draw/soft/QelRenderer.h"
#include "qel/QelScanline.h"
#include "draw/soft/ScanlineRenderer.h"
#include "draw/DrawerRoles.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "draw/Material.h"
#include "mesh/ShapeDrawList.h"
#include "model/LightParameters.h"
#include "render/Renderer.h"
#include "render/ScanlineBase.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// An engine that records what the drawer hands it.
class RecordingEngine : public ScanlineBase {
public:
    void Environment(const float* mv, const float* proj, int x0, int y0, int x1, int y1) override
    {
        ScanlineBase::Environment(mv, proj, x0, y0, x1, y1);
        calls.push_back("Environment");
    }
    void Begin(int kind) override { calls.push_back("Begin " + std::to_string(kind)); }
    void Vertex4V(const float* p) override { vertices.push_back({p[0], p[1], p[2]}); }
    void Vertex(float x, float y, float z) override { vertices.push_back({x, y, z}); }
    void VertexV(const Point3* p) override { vertices.push_back(*p); }
    void End() override { calls.push_back("End"); }
    void RenderFrame() override { calls.push_back("RenderFrame"); }
    void EndFrame() override { calls.push_back("EndFrame"); }

    std::vector<std::string> calls;
    std::vector<Point3> vertices;
};

// A GDI drawer bound to a black image; overlay y equals the image's row.
class GdiDrawer : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        saved = theDrawers;
        theDrawers.role = ROLE_SCREEN;
    }
    void TearDown() override
    {
        drawer.EndImage();
        drawer.SetEngine(nullptr);
        DeleteAllRenderers();
        theDrawers = saved;
        HeadlessTest::TearDown();
    }

    void Bind(int w, int h)
    {
        height = h;
        image = std::make_unique<TBBitmap24>(w, h, nullptr, 24);
        drawer.SetViewport(0, 0, w - 1, h - 1);
        ASSERT_NE(drawer.BeginImage(image.get()), nullptr);
    }
    // Colour at overlay (x, y) as 0x00RRGGBB.
    uint32_t Pixel(int x, int y) const { return Rgb(*image, x, y); }
    static uint32_t Rgb(const TBBitmap24& picture, int x, int y)
    {
        const uint8_t* p = picture.Row(y) + size_t(x) * (picture.bitsPerPixel / 8);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    int CountOf(uint32_t colour) const
    {
        int n = 0;
        for (int y = 0; y < image->height; y++)
            for (int x = 0; x < image->width; x++) n += Pixel(x, y) == colour;
        return n;
    }

    int32_t height = 30;
    Draw3DGDI drawer{&height};
    std::unique_ptr<TBBitmap24> image;
    DrawerGlobals saved;
};

} // namespace

TEST_F(GdiDrawer, OverlayYCountsFromTheBottomOfTheSurface)
{
    Bind(320, 300);
    drawer.MoveTo2D(10, 0);
    EXPECT_EQ(drawer.Context()->PenX(), 10);
    EXPECT_EQ(drawer.Context()->PenY(), 299);

    drawer.SetColourBytes(255, 255, 255);
    drawer.FillRect2D(2, 2, 5, 4);  // x 2..4, y 2..3
    EXPECT_EQ(CountOf(kWhite), 6);
    EXPECT_EQ(Pixel(2, 2), kWhite);
    EXPECT_EQ(Pixel(4, 3), kWhite);
    EXPECT_EQ(Pixel(5, 3), 0u);
    EXPECT_EQ(Pixel(4, 4), 0u);

    drawer.FrameRect2D(10, 10, 14, 13);
    EXPECT_EQ(CountOf(kWhite), 6 + 14);  // the outline of a 5 by 4 box
    EXPECT_EQ(Pixel(10, 10), kWhite);
    EXPECT_EQ(Pixel(14, 13), kWhite);
    EXPECT_EQ(Pixel(12, 11), 0u);
}

TEST_F(GdiDrawer, DrawingOnAWindowGoesToItsPicture)
{
    ASSERT_TRUE(plat::RegisterClass("GdiTestPane", plat::DefWindowProc));
    plat::Window* pane = plat::CreateWindow("GdiTestPane", "", nullptr, {0, 0, 40, 30});
    ASSERT_NE(pane, nullptr);
    height = 30;
    ASSERT_NE(drawer.BeginDraw(pane), nullptr);
    drawer.SetColourBytes(255, 0, 0);
    drawer.MoveTo2D(2, 0);
    drawer.LineTo2D(10, 0);
    drawer.EndDraw(pane);
    EXPECT_EQ(drawer.Context(), nullptr);

    const plat::PixelRows rows = plat::GetWindowPicture(pane);
    ASSERT_TRUE(rows.Valid());
    EXPECT_EQ(rows.width, 40);
    EXPECT_EQ(rows.At(2, 0)[2], 255);  // overlay y 0 is the bottom row
    EXPECT_EQ(rows.At(10, 0)[2], 0);
    EXPECT_EQ(drawer.BeginDraw(nullptr), nullptr);
}

TEST_F(GdiDrawer, InTheXorRoleALineDrawnTwiceLeavesThePictureAsItWas)
{
    theDrawers.role = ROLE_GDI;
    Bind(40, 30);
    drawer.SetColourBytes(200, 100, 50);
    drawer.FillRect2D(0, 0, 40, 15);  // XOR over black: the lower half coloured
    const std::vector<uint8_t> before = image->pixels;
    drawer.SetColourBytes(255, 255, 255);
    for (int round = 0; round < 2; round++) {
        drawer.MoveTo2D(1, 1);
        drawer.LineTo2D(38, 27);
        if (round == 0) { EXPECT_NE(image->pixels, before); }
    }
    EXPECT_EQ(image->pixels, before);

    // In the screen role lines copy: twice is the same as once.
    drawer.EndImage();
    theDrawers.role = ROLE_SCREEN;
    Bind(40, 30);
    drawer.SetColourBytes(255, 255, 255);
    drawer.MoveTo2D(1, 1);
    drawer.LineTo2D(38, 1);
    drawer.MoveTo2D(1, 1);
    drawer.LineTo2D(38, 1);
    EXPECT_EQ(CountOf(kWhite), 37);
}

TEST_F(GdiDrawer, OrthographicLinesAreClippedAndRestartAfterLeaving)
{
    Bind(40, 30);
    drawer.SetColourBytes(255, 255, 255);
    drawer.MoveTo(5, 5, 0);
    drawer.LineTo(20, 5, 0);
    EXPECT_EQ(CountOf(kWhite), 15);
    EXPECT_EQ(Pixel(5, 5), kWhite);
    EXPECT_EQ(Pixel(19, 5), kWhite);

    // Out through the right edge, along outside it, and back in: no line
    // joins the exit to the re-entry.
    drawer.LineTo(100, 5, 0);
    EXPECT_EQ(drawer.GetEmittedCount(), 0);
    drawer.LineTo(100, 25, 0);
    EXPECT_EQ(drawer.GetEmittedCount(), 0);
    drawer.LineTo(30, 25, 0);
    EXPECT_EQ(Pixel(38, 5), kWhite);
    EXPECT_EQ(Pixel(30, 25), 0u);  // the end itself is left out
    EXPECT_EQ(Pixel(31, 25), kWhite);
    EXPECT_EQ(Pixel(39, 15), 0u);
    EXPECT_EQ(Pixel(30, 15), 0u);
}

TEST_F(GdiDrawer, PerspectiveLinesMeetTheProjectedPoints)
{
    Bind(320, 300);
    Float4x4 screen;  // view units to pixels: 100 per unit about (160, 150)
    screen.m[0] = screen.m[5] = 100.0f;
    screen.m[12] = 160.0f;
    screen.m[13] = 150.0f;
    drawer.SetScreenMatrix(screen);
    drawer.SetViewMatrix(Float4x4{});
    drawer.SetPerspective(true);
    drawer.SetPerspectiveLimits(-1.0, -0.5);
    drawer.SetFieldOfView(90.0);
    drawer.SetColourBytes(255, 255, 255);

    // The line's ends land where Project puts them, not twice as far out.
    float at[3];
    ASSERT_TRUE(drawer.Project({10, 0, -50}, at));
    EXPECT_FLOAT_EQ(at[0], 170.0f);
    drawer.MoveTo(10, 0, -50);
    drawer.LineTo(10, 20, -50);
    EXPECT_EQ(Pixel(170, 150), kWhite);
    EXPECT_EQ(Pixel(170, 169), kWhite);
    EXPECT_EQ(CountOf(kWhite), 20);

    // Both ends nearer than the near limit: nothing.
    drawer.MoveTo(10, 0, 0);
    drawer.LineTo(10, 5, -0.5f);
    EXPECT_EQ(CountOf(kWhite), 20);

    // One end behind: the line runs from the far end towards the near limit,
    // which lies beyond the right edge, and is cut there.
    drawer.MoveTo(10, 0, -50);
    drawer.LineTo(10, 0, 5);
    int row = 0;
    for (int x = 0; x < 320; x++) row += Pixel(x, 150) == kWhite;
    EXPECT_EQ(row, 149);  // x 170..318
    EXPECT_EQ(Pixel(318, 150), kWhite);
    EXPECT_EQ(CountOf(kWhite), 20 + 148);
}

TEST_F(GdiDrawer, FontSlotsRefuseBadNumbersAndEmptySlots)
{
    Bind(40, 30);
    EXPECT_FALSE(drawer.StoreFont(10));
    EXPECT_FALSE(drawer.StoreFont(3));  // nothing made yet
    EXPECT_FALSE(drawer.SelectFont(5));
    EXPECT_FALSE(drawer.SelectFont(-1));
    EXPECT_TRUE(drawer.SelectFont(1));  // the system font
    EXPECT_EQ(drawer.CreateFont("Arial", 120, 0, 400, 0), 1);
    EXPECT_TRUE(drawer.StoreFont(3));
    EXPECT_FALSE(drawer.StoreFont(4));  // slot 0 was emptied by the move
    EXPECT_TRUE(drawer.SelectFont(3));
    EXPECT_EQ(drawer.GetCurrentFont(), 3);
}

TEST_F(GdiDrawer, TextStandsOnTheRasterPositionInTheCurrentColour)
{
    Bind(80, 40);
    drawer.SetColourBytes(255, 255, 255);
    drawer.SetRasterPos2D(5, 10);
    drawer.DrawText("Ha");
    int lowest = 99, left = 99;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 80; x++)
            if (Pixel(x, y) == kWhite) lowest = std::min(lowest, y), left = std::min(left, x);
    EXPECT_EQ(lowest, 11);  // baseline drawn at height - 10 - 1
    EXPECT_GE(left, 5);
    EXPECT_GT(drawer.GetTextExtent("Ha"), 5);
    EXPECT_EQ(drawer.GetTextExtent(nullptr), 0);
    drawer.EndImage();
    EXPECT_EQ(drawer.GetTextExtent("Ha"), 0);  // no context
}

TEST_F(GdiDrawer, ImagesAreStretchedUpFromTheRasterPosition)
{
    Bind(20, 20);
    TBBitmap24 picture(2, 1, nullptr, 24);
    picture.Row(0)[2] = 255;  // left pixel red
    picture.Row(0)[3] = 255;  // right pixel blue
    drawer.SetRasterPos2D(3, 4);
    drawer.DrawImage(&picture, 4, 2);
    EXPECT_EQ(Pixel(3, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(4, 5), 0xFF0000u);
    EXPECT_EQ(Pixel(5, 4), 0x0000FFu);
    EXPECT_EQ(Pixel(6, 5), 0x0000FFu);
    EXPECT_EQ(Pixel(7, 4), 0u);
    EXPECT_EQ(Pixel(3, 6), 0u);
}

TEST_F(GdiDrawer, TheClipRectangleKeepsOverlayDrawingInside)
{
    Bind(40, 30);
    drawer.SetColourBytes(255, 255, 255);
    drawer.Begin2D(10, 10, 20, 20);
    drawer.FillRect2D(0, 0, 40, 30);
    EXPECT_EQ(CountOf(kWhite), 100);
    EXPECT_EQ(Pixel(10, 10), kWhite);
    EXPECT_EQ(Pixel(19, 19), kWhite);
    EXPECT_EQ(Pixel(20, 15), 0u);
    EXPECT_EQ(drawer.GetState().overlay.right, 20);
}

TEST_F(GdiDrawer, TheRasteriserReceivesFrameStateAndPrimitives)
{
    RecordingEngine engine;
    drawer.SetEngine(&engine);
    EXPECT_TRUE(drawer.QueryRasteriser());
    FrameView pane;
    pane.x0 = 0, pane.y0 = 0, pane.x1 = 400, pane.y1 = 300, pane.scale = 200.0f;
    drawer.BeginFrame(&pane);
    EXPECT_EQ(engine.windowX1, 399);
    EXPECT_EQ(engine.windowY1, 299);
    EXPECT_FALSE(engine.perspective);
    EXPECT_NEAR(engine.projection[0], 2.0f / 200.0f, 1e-7);
    EXPECT_FLOAT_EQ(engine.viewScale, 200.0f);

    // Matrix changes reach the engine; normals turn with them.
    drawer.Translate(1, 2, 3);
    EXPECT_FLOAT_EQ(engine.modelView[13], 2.0f);
    drawer.Rotate(M_PI / 2, 'Z');
    const float n[3] = {2, 0, 0};
    drawer.NormalV(n);
    EXPECT_NEAR(engine.normal[0], 0.0f, 1e-6);
    EXPECT_NEAR(engine.normal[1], 1.0f, 1e-6);
    const float tiny[3] = {0.0001f, 0, 0};
    drawer.NormalV(tiny);
    EXPECT_NEAR(engine.normal[1], 0.0001f, 1e-9);  // too short to normalise

    drawer.SetColourBytes(10, 20, 30);
    EXPECT_EQ(engine.frontColour, 0x1E140Au);
    drawer.TexCoord2(0.25f, 0.5f);
    EXPECT_FLOAT_EQ(engine.texCoord[2], 0.0f);
    drawer.Begin(DRAW_TRIANGLES);
    drawer.Vertex(1, 2, 3);
    drawer.Vertex4Alt(4, 5, 6, 1);
    const Point3 p{7, 8, 9};
    drawer.VertexV(&p);
    drawer.End();
    ASSERT_EQ(engine.vertices.size(), 3u);
    EXPECT_EQ(engine.vertices[1].y, 5.0f);

    Material twoSided("m");
    twoSided.SetBackSurface(true);
    drawer.ApplyMaterial(&twoSided);
    EXPECT_TRUE(engine.twoSidedColour);
    EXPECT_EQ(engine.frontMaterial, twoSided.front.get());
    EXPECT_EQ(engine.backMaterial, twoSided.back.get());
    // No material: the engine's default one.
    drawer.ApplyMaterial(nullptr);
    EXPECT_FALSE(engine.twoSidedColour);
    EXPECT_EQ(engine.frontMaterial, engine.defaultMaterial.get());

    drawer.SetFogDensityPercent(250);
    drawer.SetFog(true);
    EXPECT_TRUE(engine.fog);
    EXPECT_FLOAT_EQ(engine.fogDensity, 1.0f);

    drawer.EndFrame();
    const std::vector<std::string> tail(engine.calls.end() - 2, engine.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"RenderFrame", "EndFrame"}));
    drawer.Translate(5, 5, 5);  // no longer copied
    EXPECT_FLOAT_EQ(engine.modelView[13], 2.0f);
    drawer.SetEngine(nullptr);
}

TEST_F(GdiDrawer, PolygonsReachTheImageThroughItsOwnEngineWithDepth)
{
    Bind(100, 75);
    drawer.CreateRenderers();
    ASSERT_NE(drawer.GetRasteriser(), nullptr);
    FrameView pane;  // 200 units across 100 pixels
    pane.x1 = 100, pane.y1 = 75, pane.scale = 200.0f;
    drawer.BeginFrame(&pane);
    // A blue triangle in front, drawn first, and a red square behind it.
    drawer.SetColourBytes(0, 0, 255);
    drawer.Begin(DRAW_TRIANGLES);
    drawer.Vertex(0, 0, 10);
    drawer.Vertex(20, 0, 10);
    drawer.Vertex(0, 20, 10);
    drawer.End();
    drawer.SetColourBytes(255, 0, 0);
    drawer.Begin(DRAW_POLYGON);
    for (const Point3& p : {Point3{-50, -25, 0}, Point3{50, -25, 0}, Point3{50, 25, 0}, Point3{-50, 25, 0}})
        drawer.VertexV(&p);
    drawer.End();
    drawer.EndFrame();

    // The square covers columns 25..74 and rows 25..49.
    EXPECT_EQ(Pixel(25, 25), 0xFF0000u);
    EXPECT_EQ(Pixel(74, 49), 0xFF0000u);
    EXPECT_EQ(Pixel(24, 30), 0u);
    EXPECT_EQ(Pixel(30, 50), 0u);
    EXPECT_EQ(Pixel(52, 39), 0x0000FFu);
    EXPECT_EQ(CountOf(0xFF0000) + CountOf(0x0000FF), 50 * 25);
    EXPECT_EQ(drawer.GetRasteriser()->frameCount, 3);  // one triangle and the square's two
}

// A light with shadows on and ray-traced shadows off shadows what lies inside
// the volumes the scene's shadow lists draw for it: a square blocker 20
// units above a floor, lit obliquely, darkens the floor where its volume
// reaches it and nowhere else. The volume comes through the shadow-volume
// drawer and the drawer's light selection, as a scene sends it.
TEST_F(GdiDrawer, ALightWithoutRayTracedShadowsCastsVolumeShadowsOnTheFloor)
{
    struct Case {
        const char* what;
        int selected;      // the light number the volume is drawn for
        bool castShadow;   // the light's shadow switch
        bool shadowed;     // the floor under the volume is dark
    };
    const Case cases[] = {
        {"the volume of the light", 0, true, true},
        {"a volume of no light of the frame", 5, true, false},
        {"a light without shadows", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bind(100, 75);
        drawer.CreateRenderers();
        ASSERT_NE(drawer.GetRasteriser(), nullptr);
        FrameView pane;  // 200 units across 100 pixels: column 50 + x / 2
        pane.x1 = 100, pane.y1 = 75, pane.scale = 200.0f;
        drawer.BeginFrame(&pane);
        const float s = std::sqrt(0.5f);
        const Point3 away{-s, 0.0f, -s};  // the light's rays: down and to the left
        LightParameters light;
        light.kind = LIGHT_INFINITE;
        light.direction = away;
        light.castShadow = c.castShadow;
        light.rayTracedShadow = false;
        light.percentShadow = 100;
        light.lastValue = 0;  // the scene's number of the light
        drawer.SetLight(0, 0, 0, &light);
        drawer.SetReceiveShadows(true);
        MaterialProperties material;
        drawer.SetMaterialBoth(&material);
        auto square = [&](float x0, float x1, float y0, float y1, float z) {
            drawer.Begin(DRAW_POLYGON);
            for (const Point3& p : {Point3{x0, y0, z}, Point3{x1, y0, z}, Point3{x1, y1, z}, Point3{x0, y1, z}})
                drawer.VertexV(&p);
            drawer.End();
        };
        square(-80, 80, -25, 25, 0);    // the floor
        square(-10, 10, -10, 10, 20);   // the blocker
        // The blocker's outline swept along the light's rays.
        ShapeDrawList list;
        const int loop = list.AddLoop(away, true);
        for (const Point3& p : {Point3{-10, -10, 20}, Point3{10, -10, 20}, Point3{10, 10, 20}, Point3{-10, 10, 20}}) {
            if (list.vertexCount >= list.vertexCapacity) list.GrowVertices();
            list.positions[list.vertexCount] = p;
            list.directions[list.vertexCount] = away;
            list.vertexCount++;
            list.loops[loop].vertexCount++;
        }
        list.loopCount++;
        drawer.SelectRasteriserLight(c.selected);
        list.DrawShadowVolumes(drawer);
        drawer.SelectRasteriserLight(-1);
        drawer.EndFrame();

        // The shadow falls 20 units to the left of the blocker: x -30..-10.
        const uint32_t lit = Pixel(70, 37), shade = Pixel(40, 37);
        EXPECT_NE(lit, 0u);
        EXPECT_EQ(Pixel(25, 37), lit);          // the floor left of the shadow
        EXPECT_EQ(Pixel(50, 37), lit);          // the blocker's top, lit
        EXPECT_EQ(Pixel(40, 27), lit);          // the floor beside the shadow
        if (c.shadowed)
            EXPECT_LT(shade & 0xFF, (lit & 0xFF) / 2) << std::hex << shade << " against " << lit;
        else
            EXPECT_EQ(shade, lit);
        // The volume's faint faces paint nothing over the background.
        EXPECT_EQ(Pixel(5, 37), 0u);
        drawer.EndImage();
        drawer.SetEngine(nullptr);
        DeleteAllRenderers();
    }
}

// With fog on, a surface moves toward the fog colour with its distance
// from the eye: of a lit square 200 units away a fifth turns to the white
// fog, of one 800 away four fifths, over a fog from 0 to 1000 at full
// density. Each channel is compared with the same frame drawn without fog.
TEST_F(GdiDrawer, FogMovesSurfacesTowardItsColourWithDistance)
{
    uint32_t pixels[2][2];  // without and with fog; the nearer and the farther square
    for (const bool fog : {false, true}) {
        Bind(100, 75);
        drawer.CreateRenderers();
        ASSERT_NE(drawer.GetRasteriser(), nullptr);
        FrameView pane;
        pane.x1 = 100, pane.y1 = 75, pane.scale = 200.0f;
        drawer.BeginFrame(&pane);
        drawer.SetFogRange(0.0f, 1000.0f);
        drawer.SetFogColour(0xFFFFFFFF);
        drawer.SetFogDensityPercent(100);
        drawer.SetFogOption(false);
        drawer.SetFog(fog);
        MaterialProperties material;
        drawer.SetMaterialBoth(&material);
        for (const float x : {-40.0f, 10.0f}) {
            const float z = x < 0 ? -200.0f : -800.0f;
            drawer.Begin(DRAW_POLYGON);
            for (const Point3& p : {Point3{x, -20, z}, Point3{x + 30, -20, z}, Point3{x + 30, 20, z}, Point3{x, 20, z}})
                drawer.VertexV(&p);
            drawer.End();
        }
        drawer.EndFrame();
        pixels[fog][0] = Pixel(38, 37);
        pixels[fog][1] = Pixel(62, 37);
        drawer.EndImage();
        drawer.SetEngine(nullptr);
        DeleteAllRenderers();
    }
    const float share[2] = {0.2f, 0.8f};
    for (int square = 0; square < 2; square++)
        for (int shift = 0; shift < 24; shift += 8) {
            const int plain = int(pixels[0][square] >> shift & 0xFF), fogged = int(pixels[1][square] >> shift & 0xFF);
            EXPECT_LT(plain, 200) << std::hex << pixels[0][square];  // room to move toward white
            EXPECT_NEAR(fogged, plain + (255 - plain) * share[square], 2) << square << " " << shift;
        }
}

TEST_F(GdiDrawer, CreatingRenderersListsAScanlineRendererOverANewEngine)
{
    drawer.CreateRenderers();
    // The scanline renderer, then the ray tracer over an engine of its own.
    ASSERT_EQ(RendererList.size(), 2u);
    auto* tracer = dynamic_cast<QelRenderer*>(RendererList[1]);
    ASSERT_NE(tracer, nullptr);
    EXPECT_EQ(tracer->name, "QEL Ray Tracer");
    EXPECT_NE(dynamic_cast<QelScanline*>(tracer->engine.get()), nullptr);
    EXPECT_EQ(tracer->drawer, &drawer);
    auto* scanline = dynamic_cast<ScanlineRenderer*>(RendererList[0]);
    ASSERT_NE(scanline, nullptr);
    EXPECT_EQ(scanline->name, "Scanline");
    EXPECT_EQ(scanline->drawer, &drawer);
    EXPECT_EQ(CurrentRenderer, scanline);
    EXPECT_EQ(drawer.GetRasteriser(), scanline->engine.get());

    // A second drawer's renderer is appended; the current one stays, and so
    // does a rasteriser the drawer already has.
    int32_t h = 10;
    Draw3DGDI other(&h);
    RecordingEngine own;
    other.SetEngine(&own);
    other.CreateRenderers();
    ASSERT_EQ(RendererList.size(), 4u);
    EXPECT_EQ(CurrentRenderer, scanline);
    EXPECT_EQ(other.GetRasteriser(), &own);
    EXPECT_EQ(*RendererListAt(3), RendererList[3]);
    EXPECT_EQ(RendererListAt(4), nullptr);
}

TEST_F(GdiDrawer, ADrawnSceneWritesAPngThatOtherToolsRead)
{
    Bind(64, 48);
    drawer.SetColourBytes(255, 255, 255);
    drawer.FrameRect2D(1, 1, 62, 46);
    drawer.SetColourBytes(255, 0, 0);
    drawer.MoveTo(4, 4, 0);
    drawer.LineTo(60, 44, 0);
    drawer.SetColourBytes(0, 255, 0);
    drawer.FillRect2D(40, 5, 50, 15);
    drawer.EndImage();

    const std::string path = MakeTempFolder() + "/scene.png";
    ASSERT_TRUE(WriteFilePNG(*image, path, false, 0.0f));
    TBBitmap24 back(1, 1);
    ASSERT_TRUE(ReadImageFile(back, path));
    ASSERT_EQ(back.width, 64);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) ASSERT_EQ(Rgb(back, x, y), Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(Pixel(45, 10), 0x00FF00u);

    FILE* identify = popen(("identify -format '%w %h' '" + path + "' 2>/dev/null").c_str(), "r");
    if (!identify) GTEST_SKIP() << "identify cannot be started";
    char answer[64] = {};
    const size_t got = fread(answer, 1, sizeof answer - 1, identify);
    const int status = pclose(identify);
    if (status != 0 || got == 0) GTEST_SKIP() << "identify is not installed";
    EXPECT_STREQ(answer, "64 48");
}
