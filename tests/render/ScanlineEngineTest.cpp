// The scanline engine: assembly and clipping, coverage and visibility of
// the interval resolver, the frame with its fog, and anti-aliasing.
#include "draw/Draw3D.h"
#include "draw/Material.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "render/MaterialShader.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "render/Scanline.h"
#include "render/ScanlineLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The rows an engine delivers, kept as a picture (row 0 at the bottom).
struct Capture : RenderOutput {
    int32_t w, h;
    std::vector<uint32_t> colour, depth;
    std::vector<int32_t> rows;
    int32_t first = -1, last = -1;
    Capture(int32_t width, int32_t height)
        : w(width), h(height), colour(size_t(width) * height, 0xDEADBEEF), depth(size_t(width) * height, 0xDEADBEEF)
    {
        WriteColourRow = [](RenderOutput* o, const uint8_t* p, int32_t f, int32_t l, int32_t row, int32_t) {
            auto* c = static_cast<Capture*>(o);
            c->rows.push_back(row);
            c->first = f;
            c->last = l;
            ASSERT_TRUE(row >= 0 && row < c->h && f >= 0 && l < c->w) << row << " " << f << " " << l;
            std::memcpy(&c->colour[size_t(row) * c->w + f], p + size_t(f) * 4, size_t(l - f + 1) * 4);
        };
        WriteDepthRow = [](RenderOutput* o, const uint8_t* p, int32_t f, int32_t l, int32_t row, int32_t) {
            auto* c = static_cast<Capture*>(o);
            ASSERT_TRUE(row >= 0 && row < c->h && f >= 0 && l < c->w);
            std::memcpy(&c->depth[size_t(row) * c->w + f], p + size_t(f) * 4, size_t(l - f + 1) * 4);
        };
    }
    uint32_t At(int32_t x, int32_t y) const { return colour[size_t(y) * w + x]; }
    int Grey(int32_t x, int32_t y) const { return int(depth[size_t(y) * w + x] & 0xFF); }
};

// A frame whose world units are the window's pixels (pixel c is sampled at
// c + 0.5), looking down -z, depth 0..100 as greys 0..255, black clear.
void Start(Scanline& e, Capture& out, bool depth = false)
{
    e.Environment(nullptr, nullptr, 0, 0, out.w - 1, out.h - 1);
    e.SetOrtho(0, float(out.w), 0, float(out.h), -100, 100);
    e.output = &out;
    e.depthOutput = depth;
    e.depthNear = 0;
    e.depthFar = 100;
    e.background[0] = e.background[1] = e.background[2] = e.background[3] = 0;
}

// Flat colour 0x00BBGGRR, see-through by alpha when below 255.
struct Flat {
    MaterialProperties material;
    void Use(Scanline& e, uint32_t colour, uint8_t alpha = 255)
    {
        material.transparent = alpha < 255;
        material.diffuseColor.a = alpha;
        e.frontShader = e.backShader = nullptr;
        e.frontMaterial = &material;
        e.frontColour = colour;
    }
};

void Triangle(Scanline& e, float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2)
{
    e.Begin(DRAW_TRIANGLES);
    e.Vertex(x0, y0, z0);
    e.Vertex(x1, y1, z1);
    e.Vertex(x2, y2, z2);
    e.End();
}

// A rectangle as a quad, clockwise seen from +z (front-facing); z at the
// left and right sides.
void Rect(Scanline& e, float x0, float y0, float x1, float y1, float zLeft, float zRight)
{
    e.Begin(DRAW_QUADS);
    e.Vertex(x0, y0, zLeft);
    e.Vertex(x0, y1, zLeft);
    e.Vertex(x1, y1, zRight);
    e.Vertex(x1, y0, zRight);
    e.End();
}

std::vector<const ScanTriangle*> Scene(const Scanline& e)
{
    std::vector<const ScanTriangle*> list;
    for (const ScanTriangle* t = e.SceneTriangles(); t; t = t->next) list.insert(list.begin(), t);
    return list;
}

uint32_t Red(uint32_t p) { return p >> 16 & 0xFF; }
uint32_t Alpha(uint32_t p) { return p >> 24; }

} // namespace

// Primitive kinds through Begin / Vertex / End; each row: the kind, the
// vertices sent, and the triangles made as indices of the vertices sent
// (the submitted positions are x = index, y = index squared).
TEST(ScanlineAssembly, PrimitivesBecomeTrianglesInTheirOrder)
{
    struct Case {
        int kind;
        int vertices;
        std::vector<std::array<int, 3>> triangles;
    };
    const Case cases[] = {
        {DRAW_POLYGON, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {DRAW_QUADS, 4, {{0, 1, 2}, {0, 2, 3}}},
        {DRAW_TRIANGLES, 7, {{0, 1, 2}, {3, 4, 5}}},
        // Strips are drawn, every second triangle turned to keep the winding.
        {DRAW_TRIANGLE_STRIP, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
        {12345, 6, {}},
    };
    for (const Case& c : cases) {
        Scanline e;
        Capture out(64, 64);
        Start(e, out);
        e.Begin(c.kind);
        // Points on a parabola: no three collinear, none degenerate.
        for (int i = 0; i < c.vertices; i++) e.Vertex(4.0f + 7.0f * i, 2.0f + 1.5f * i * i, -10.0f);
        e.End();
        const auto made = Scene(e);
        ASSERT_EQ(made.size(), c.triangles.size()) << c.kind;
        for (size_t t = 0; t < made.size(); t++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(made[t]->v[k].position[0], 4.0f + 7.0f * c.triangles[t][size_t(k)]) << c.kind << " " << t;
        e.EndFrame();
    }
}

TEST(ScanlineAssembly, ClippingKeepsWhatTheViewSees)
{
    // Inside: the vertices as sent, the screen at 1/16 pixel, one number.
    {
        Scanline e;
        Capture out(64, 48);
        Start(e, out);
        Triangle(e, 3.3f, 4.1f, -10, 20.7f, 30.03f, -10, 40.2f, 5.5f, -10);
        const auto made = Scene(e);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->v[1].position[0], 20.7f);
        for (const ScanVertex& v : made[0]->v) {
            EXPECT_EQ(v.screenX * 16.0f, std::round(v.screenX * 16.0f));
            EXPECT_EQ(v.screenY * 16.0f, std::round(v.screenY * 16.0f));
        }
        EXPECT_NEAR(made[0]->v[0].screenX, 2.8f, 1.0f / 32.0f);
        EXPECT_EQ(e.SequenceNumber(), 1u);
        e.EndFrame();
    }
    // One vertex beyond the near plane: a quadrilateral, two triangles of
    // one number; all three beyond one plane: none, yet counted.
    {
        Scanline e;
        Capture out(64, 48);
        Start(e, out);
        Triangle(e, 10, 10, -10, 30, 40, 150, 50, 10, -10);
        Triangle(e, -10, 10, -10, -30, 40, -10, -5, 10, -10);
        const auto made = Scene(e);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0]->sequence, 1u);
        EXPECT_EQ(made[1]->sequence, 1u);
        EXPECT_EQ(e.SequenceNumber(), 2u);
        for (const ScanTriangle* t : made)
            for (const ScanVertex& v : t->v) EXPECT_GE(v.clip[2], -v.clip[3] * 1.0001f);
        e.EndFrame();
    }
    // A triangle reaching past all six planes stays within the clipping
    // pools (9 vertices a polygon, 12 new a set-up) and covers the window.
    {
        Scanline e;
        Capture out(16, 16);
        Start(e, out);
        Flat flat;
        flat.Use(e, 0x0000FF);
        e.SetOrtho(0, 16, 0, 16, -1, 1);
        Triangle(e, -40, -30, 5, 8, 80, -5, 60, -30, 0.5f);
        EXPECT_LE(e.MostPolygonVertices(), 9);
        EXPECT_LE(e.MostClipVertices(), 12);
        EXPECT_GE(e.MostPolygonVertices(), 5);
        e.RenderFrame();
        int covered = 0;
        for (uint32_t p : out.colour) covered += p == 0xFFFF0000u;
        EXPECT_GT(covered, 0);
        e.EndFrame();
    }
    // Three collinear points make nothing.
    {
        Scanline e;
        Capture out(64, 48);
        Start(e, out);
        Triangle(e, 1, 1, -10, 11, 6, -10, 21, 11, -10);
        EXPECT_TRUE(Scene(e).empty());
        EXPECT_EQ(e.SequenceNumber(), 1u);
        e.EndFrame();
    }
}

TEST(ScanlineAssembly, FacingPicksTheShaderAndTheSidesDrawn)
{
    Scanline e;
    Capture out(64, 48);
    Start(e, out);
    MaterialProperties front, back;
    e.SetFrontMaterial(&front);
    const MaterialShader* frontShader = e.frontShader;
    // Clockwise seen from +z is front-facing, the other way back-facing.
    auto frontFacing = [&] { Triangle(e, 5, 5, -10, 5, 30, -10, 30, 5, -10); };
    auto backFacing = [&] { Triangle(e, 5, 5, -10, 30, 5, -10, 5, 30, -10); };
    backFacing();
    e.SetBackMaterial(&back);
    backFacing();
    frontFacing();
    e.drawBackFaces = false;
    backFacing();
    e.Begin(DRAW_TRIANGLES);
    e.primitiveFlags[3] = true;  // a shadow-volume face is kept
    e.Vertex(5, 5, -10), e.Vertex(30, 5, -10), e.Vertex(5, 30, -10);
    const auto made = Scene(e);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_TRUE(made[0]->flags & ScanTriangle::kBackFacing);
    EXPECT_EQ(made[0]->shader, frontShader) << "no back material: the front one";
    EXPECT_EQ(made[1]->shader, e.backShader);
    EXPECT_NE(e.backShader, frontShader);
    EXPECT_FALSE(made[2]->flags & ScanTriangle::kBackFacing);
    EXPECT_EQ(made[2]->shader, frontShader);
    EXPECT_EQ(made[3]->flags & (ScanTriangle::kBackFacing | ScanTriangle::kShadowVolume),
              ScanTriangle::kBackFacing | ScanTriangle::kShadowVolume);
    EXPECT_EQ(e.SequenceNumber(), 5u);
    e.EndFrame();
}

// Two halves of a see-through quad sharing its diagonal: every pixel whose
// centre lies inside is blended exactly once, every other one keeps the
// background.
TEST(ScanlineSpans, HalvesOfAQuadBlendEachPixelOnce)
{
    Scanline e;
    Capture out(64, 48);
    Start(e, out);
    Flat flat;
    flat.Use(e, 0x0000FF, 128);
    Triangle(e, 8.3f, 5.7f, -10, 8.3f, 40.1f, -10, 50.2f, 40.1f, -10);
    Triangle(e, 8.3f, 5.7f, -10, 50.2f, 40.1f, -10, 50.2f, 5.7f, -10);
    e.RenderFrame();
    ASSERT_EQ(out.rows.size(), 48u);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            const bool inside = x + 0.5f >= 8.3f && x + 0.5f < 50.2f && y + 0.5f >= 5.7f && y + 0.5f < 40.1f;
            EXPECT_EQ(out.At(x, y), inside ? 0x80800000u : 0u) << x << ", " << y;
        }
    e.EndFrame();
}

TEST(ScanlineSpans, RowsAndCrossingDepths)
{
    Scanline e;
    Capture out(64, 8);
    Start(e, out, true);
    Flat flat;
    // Between rows 2 and 3 (centres 2.5 and 3.5) top to bottom: no span.
    flat.Use(e, 0x00FF00);
    Triangle(e, 1, 2.6f, -5, 30, 3.4f, -5, 60, 2.7f, -5);
    // Red nearer on the left, blue on the right: they cross at x = 32.
    flat.Use(e, 0x0000FF);
    Rect(e, 0, 0, 64, 2, -10, -50);
    flat.Use(e, 0xFF0000);
    Rect(e, 0, 0, 64, 2, -50, -10);
    e.RenderFrame();
    for (int x = 0; x < 64; x++) {
        EXPECT_EQ(out.At(x, 1), x < 32 ? 0xFFFF0000u : 0xFF0000FFu) << x;
        EXPECT_EQ(out.At(x, 3), 0u) << x;
    }
    // The depth follows the nearer one.
    EXPECT_NEAR(out.Grey(0, 1), 26, 1);   // z -10.31 at the centre 0.5
    EXPECT_NEAR(out.Grey(31, 1), 75, 1);  // z -29.69 at 31.5
    EXPECT_NEAR(out.Grey(63, 1), 26, 1);
    EXPECT_EQ(out.Grey(5, 5), 255);
    e.EndFrame();
}

// A see-through layer over an opaque one and over nothing, in either
// order of submission; the depth is the nearest surface drawn.
TEST(ScanlineSpans, SeeThroughLayersAreDrawnBackToFront)
{
    for (bool opaqueFirst : {true, false}) {
        Scanline e;
        Capture out(64, 4);
        Start(e, out, true);
        Flat opaque, glass;
        auto drawOpaque = [&] {
            opaque.Use(e, 0xFF0000);
            Rect(e, 0, 0, 32, 4, -40, -40);
        };
        if (opaqueFirst) drawOpaque();
        glass.Use(e, 0x0000FF, 128);
        Rect(e, 16, 0, 64, 4, -20, -20);
        if (!opaqueFirst) drawOpaque();
        e.RenderFrame();
        EXPECT_EQ(out.At(8, 1), 0xFF0000FFu);
        EXPECT_NEAR(out.Grey(8, 1), 102, 1);
        // Red over blue: red 128, blue 127, alpha stays 255.
        EXPECT_EQ(out.At(20, 1), 0xFF80007Fu) << opaqueFirst;
        EXPECT_NEAR(out.Grey(20, 1), 51, 1);
        EXPECT_EQ(out.At(40, 1), 0x80800000u);
        EXPECT_NEAR(out.Grey(40, 1), 51, 1);
        e.EndFrame();
    }
}

// 200 planes over one pixel: the nearest is seen, whatever its place in
// the list (a cover set that stopped at 127 lost it).
TEST(ScanlineSpans, TheNearestOfTwoHundredStackedPlanesIsSeen)
{
    Scanline e;
    Capture out(8, 8);
    Start(e, out);
    Flat flat;
    flat.Use(e, 0x00FF00);
    Rect(e, 0, 0, 8, 8, -1, -1);
    flat.Use(e, 0x0000FF);
    for (int k = 1; k < 200; k++) Rect(e, 0, 0, 8, 8, -1.0f - 0.49f * k, -1.0f - 0.49f * k);
    e.RenderFrame();
    for (uint32_t p : out.colour) EXPECT_EQ(p, 0xFF00FF00u);
    e.EndFrame();
}

// Shadow volumes of a light without ray-traced shadows: a volume reaching
// behind the ground shades it (only its front face counts), one ending in
// front of it does not, and a face over nothing changes no pixel.
TEST(ScanlineSpans, ShadowVolumesCountTheirFacesInFrontOfTheSurface)
{
    Scanline e;
    Capture out(64, 32);
    Start(e, out);
    LightParameters light;
    light.kind = LIGHT_INFINITE;
    light.direction = {0, 0, 1};
    light.castShadow = true;
    light.rayTracedShadow = false;
    light.percentShadow = 100;
    e.AddLight(0, 0, 0, &light);
    e.SetFrontMaterial(nullptr);
    e.normal[0] = e.normal[1] = 0, e.normal[2] = 1;
    e.primitiveFlags[0] = true;
    Rect(e, 0, 0, 64, 16, -40, -40);  // the ground, rows 0..15
    e.primitiveFlags[0] = false;
    e.currentLight = &light;
    auto face = [&](float x0, float x1, float z, bool front) {
        e.Begin(DRAW_QUADS);
        e.primitiveFlags[3] = true;
        if (front)
            e.Vertex(x0, 0, z), e.Vertex(x0, 32, z), e.Vertex(x1, 32, z), e.Vertex(x1, 0, z);
        else
            e.Vertex(x0, 0, z), e.Vertex(x1, 0, z), e.Vertex(x1, 32, z), e.Vertex(x0, 32, z);
        e.End();
    };
    face(0, 20, -20, true);  // enclosing the ground under columns 0..19
    face(0, 20, -60, false);
    face(30, 50, -10, true);  // wholly in front of the ground
    face(30, 50, -30, false);
    e.currentLight = nullptr;
    e.RenderFrame();
    const uint32_t lit = out.At(25, 8), shaded = out.At(10, 8);
    EXPECT_GT(Red(lit), Red(shaded) + 40) << std::hex << lit << " " << shaded;
    EXPECT_EQ(out.At(40, 8), lit);
    EXPECT_EQ(out.At(60, 8), lit);
    for (int x = 0; x < 64; x++) EXPECT_EQ(out.At(x, 24), 0u) << x;
    e.EndFrame();
}

TEST(ScanlineFrame, WithoutLightsTheDefaultOnesLight)
{
    Scanline e;
    Capture out(8, 8);
    Start(e, out);
    e.SetFrontMaterial(nullptr);
    Rect(e, 0, 0, 8, 8, -10, -10);
    e.RenderFrame();
    int count = 0;
    for (const ScanlineLight* l = e.lights; l; l = l->next) count++;
    EXPECT_EQ(count, 2);
    EXPECT_GT(Red(out.At(4, 4)), 100u);
    e.EndFrame();
}

TEST(ScanlineFrame, FogMovesTheBackgroundAndFarPointsToItsColour)
{
    {
        Scanline e;
        Capture out(5, 3);
        Start(e, out);
        e.background[0] = 0x66, e.background[1] = 0x20, e.background[2] = 0x99, e.background[3] = 0x80;
        e.fog = true;
        e.fogDensity = 0.5f;
        e.SetFogColour(1, 1, 1, 1);
        e.RenderFrame();
        // 102 -> 178.5, 32 -> 143.5, 153 -> 204, truncated; alpha kept.
        for (uint32_t p : out.colour) EXPECT_EQ(p, 0x80B28FCCu) << std::hex << p;
        e.EndFrame();
    }
    Scanline e;
    e.fogStart = 500, e.fogEnd = 1000, e.fogDensity = 1.0f;
    e.fogColour[0] = 1, e.fogColour[1] = 0, e.fogColour[2] = 0;
    struct Case {
        bool radial;
        float position[3];
        float fog;  // the share of the fog colour; -1: exactly the fog colour
    };
    const Case cases[] = {
        {false, {0, 0, -750}, 0.5f}, {false, {450, 0, -600}, 0.2f}, {true, {450, 0, -600}, 0.5f},
        {false, {0, 0, -400}, 0.0f}, {true, {0, 300, -200}, 0.0f},  {false, {0, 0, -1200}, -1},
        {true, {900, 0, -900}, -1},
    };
    for (const Case& c : cases) {
        float colour[3] = {0, 0, 1}, specular[3] = {1, 1, 1};
        (c.radial ? Scanline::RadialFog : Scanline::PlanarFog)(e, colour, specular, c.position);
        const float f = c.fog < 0 ? 1.0f : c.fog;
        EXPECT_NEAR(colour[0], f, 1e-5f) << c.radial << " " << c.position[2];
        EXPECT_NEAR(colour[2], 1.0f - f, 1e-5f);
        EXPECT_NEAR(specular[1], 1.0f - f, 1e-5f);
        if (c.fog < 0) {
            EXPECT_TRUE(colour[0] == 1.0f && colour[2] == 0.0f && specular[0] == 0.0f);
        }
    }
}

TEST(ScanlineFrame, AStopBeforeTheFirstRowDeliversOneRow)
{
    for (bool aa : {false, true}) {
        Scanline e;
        Capture out(16, 12);
        Start(e, out);
        if (aa) e.SetAntialias(true);
        RenderProgress progress;
        progress.total = 16 * 12;
        progress.abortRequested = true;
        e.progress = &progress;
        e.RenderFrame();
        EXPECT_EQ(out.rows.size(), 1u) << aa;
        EXPECT_TRUE(e.Stopped());
        EXPECT_TRUE(progress.aborted);
        e.EndFrame();
    }
}

// Without an output record the rows go to the image the drawer bound, over
// what it painted there; with neither, nothing is rendered and nothing
// breaks. The ticks split the frame into set-up and rows.
TEST(ScanlineFrame, WithoutAnOutputTheBoundImageTakesTheRows)
{
    Scanline e;
    e.Environment(nullptr, nullptr, 0, 0, 7, 5);
    e.SetOrtho(0, 8, 0, 6, -100, 100);
    Flat flat;
    flat.Use(e, 0x0000FF);
    Rect(e, 0, 0, 4, 6, -10, -10);
    e.RenderFrame();
    EXPECT_FALSE(e.Stopped());
    e.EndFrame();

    TBBitmap24 image(8, 6, nullptr, 32);
    for (size_t i = 0; i < image.pixels.size(); i++) image.pixels[i] = 0x40;
    e.SetTarget(&image);
    e.Environment(nullptr, nullptr, 0, 0, 7, 5);
    e.SetOrtho(0, 8, 0, 6, -100, 100);
    flat.Use(e, 0x0000FF);
    Rect(e, 0, 0, 4, 6, -10, -10);
    e.RenderFrame();
    EXPECT_LE(int32_t(e.rowsStartTicks - e.frameStartTicks), int32_t(e.endTicks - e.frameStartTicks));
    e.EndFrame();
    e.SetTarget(nullptr);
    for (int y = 0; y < 6; y++) {
        const uint8_t* p = image.Row(y);
        EXPECT_EQ(p[2 * 4 + 2], 255) << "red where the face is";
        EXPECT_EQ(p[6 * 4 + 2], 0x40) << "the image's own pixel elsewhere";
    }
}

namespace {

// Filters a picture of (4 w + 8) x (4 h + 8) samples as the frame does,
// output row j from sub-rows 4 j .. 4 j + 11.
std::vector<uint32_t> FilterPicture(int32_t filter, const std::vector<uint32_t>& samples, int32_t w, int32_t h)
{
    const int32_t sw = 4 * w + 8;
    std::vector<uint32_t> picture;
    for (int32_t j = 0; j < h; j++) {
        std::vector<std::vector<uint32_t>> rows(12);
        uint32_t* ring[12];
        for (int k = 0; k < 12; k++) {
            rows[size_t(k)].assign(samples.begin() + size_t(4 * j + k) * sw, samples.begin() + size_t(4 * j + k + 1) * sw);
            ring[k] = rows[size_t(k)].data();
        }
        EXPECT_EQ(Scanline::FilterRow(filter, ring[0], ring, 0, sw - 1), w);
        picture.insert(picture.end(), ring[0], ring[0] + w);
    }
    return picture;
}

} // namespace

TEST(ScanlineAntialias, FiltersKeepFlatAreasAndSpreadOneSampleByTheirSupport)
{
    const int32_t w = 6, h = 5, sw = 4 * w + 8, sh = 4 * h + 8;
    for (int32_t filter : {0, 1, 2, 3, 7, -1})
        for (uint32_t v : {255u, 100u}) {
            const std::vector<uint32_t> flat(size_t(sw) * sh, v * 0x01010101u);
            for (uint32_t p : FilterPicture(filter, flat, w, h)) ASSERT_EQ(p, v * 0x01010101u) << filter << " " << v;
        }
    // One sample of output pixel (2, 2) changed: the output pixels that
    // change. A flat field comes out exact under the pyramids and the box, so
    // a dark sample shows every share; the bicubic's shares show with a
    // bright sample over a dark grey.
    struct Case {
        int32_t filter;
        uint32_t field, sample;
        int columns, rows;  // of changed pixels
    };
    const Case cases[] = {{0, 64, 255, 3, 3}, {7, 64, 255, 3, 3}, {1, 200, 0, 2, 2}, {2, 200, 0, 2, 1}, {3, 200, 0, 1, 1}};
    for (const Case& c : cases) {
        std::vector<uint32_t> samples(size_t(sw) * sh, c.field * 0x01010101u);
        samples[size_t(4 * 2 + 5) * sw + 4 * 2 + 4] = c.sample * 0x01010101u;
        const auto picture = FilterPicture(c.filter, samples, w, h);
        std::vector<int> columns(w), rows(h);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                if (picture[size_t(y) * w + x] != c.field * 0x01010101u) columns[size_t(x)] = rows[size_t(y)] = 1;
        int cs = 0, rs = 0;
        for (int k : columns) cs += k;
        for (int k : rows) rs += k;
        EXPECT_EQ(cs, c.columns) << c.filter;
        EXPECT_EQ(rs, c.rows) << c.filter;
        EXPECT_TRUE(columns[2] && rows[2]) << c.filter;
    }
    // The bicubic's overshoot is clamped both ways.
    std::vector<uint32_t> edge(size_t(sw) * sh, 0);
    for (int32_t y = 0; y < sh; y++)
        for (int32_t x = sw / 2; x < sw; x++) edge[size_t(y) * sw + x] = 0xFFFFFFFFu;
    const auto clamped = FilterPicture(0, edge, w, h);
    for (int32_t y = 0; y < h; y++) {
        EXPECT_EQ(clamped[size_t(y) * w], 0u);
        EXPECT_EQ(clamped[size_t(y) * w + w - 1], 0xFFFFFFFFu);
        for (int32_t x = 1; x < w; x++)
            EXPECT_GE(Red(clamped[size_t(y) * w + x]), Red(clamped[size_t(y) * w + x - 1])) << x;
    }
}

// A frame with anti-aliasing: every output row and column delivered (the
// last too) once; a half-covered edge pixel gets half alpha under the box;
// the depth is the sample (2, 2) of each pixel, the surface or nothing,
// never a blend of both. Every ring buffer is its own block, so a reach
// past one stops the test under AddressSanitizer.
TEST(ScanlineAntialias, AFrameDeliversEveryPixelWithFilteredAlphaAndSampledDepth)
{
    for (int32_t filter : {0, 1, 2, 3}) {
        Scanline e;
        Capture out(13, 7);
        Start(e, out, true);
        e.SetAntialias(true);
        e.aaFilter = filter;
        Flat flat;
        flat.Use(e, 0x0000FF);
        Rect(e, 0, 0, 10.5f, 7, -20, -20);
        e.RenderFrame();
        ASSERT_EQ(out.rows.size(), 7u) << filter;
        for (int32_t r = 0; r < 7; r++) EXPECT_EQ(out.rows[size_t(r)], r);
        EXPECT_EQ(out.first, 0);
        EXPECT_EQ(out.last, 12);
        for (uint32_t p : out.colour) EXPECT_NE(p, 0xDEADBEEFu);
        EXPECT_EQ(out.At(5, 3), 0xFFFF0000u) << filter;
        EXPECT_EQ(out.At(12, 3), 0u) << filter;
        const uint32_t a = Alpha(out.At(10, 3));
        EXPECT_GT(a, 0u) << filter;
        EXPECT_LT(a, 255u) << filter;
        if (filter == 3) {
            EXPECT_EQ(a, 128u);
        }
        EXPECT_EQ(Red(out.At(10, 3)), a) << "colour filtered like alpha";
        EXPECT_NEAR(out.Grey(9, 3), 51, 1);
        EXPECT_EQ(out.Grey(10, 3), 255) << "the sample at 10.625 is not covered";
        e.EndFrame();
    }
}

// Soft shadows exist with anti-aliasing: a soft light keeps its soft
// shadow operation for the frame (without, it casts hard ones), and its
// penumbra gets more shades between shadow and light than the filtered
// edge of a hard shadow.
TEST(ScanlineAntialias, SoftShadowsAreSoftWithAntialiasing)
{
    int shades[2] = {};
    for (int run = 0; run < 3; run++) {
        const bool aa = run > 0, soft = run != 1;
        Scanline e;
        Capture out(32, 32);
        e.Environment(nullptr, nullptr, 0, 0, 31, 31);
        e.SetOrtho(-10, 10, -10, 10, -100, 100);
        e.output = &out;
        if (aa) e.SetAntialias(true);
        e.shadows = true;
        LightParameters light;
        light.kind = LIGHT_LOCAL;
        light.direction = {0, 0, -1};
        light.castShadow = light.rayTracedShadow = true;
        light.soft = soft;
        light.softSize = 16.0f;
        light.minSamples = 4, light.maxSamples = 16;
        light.percentShadow = 100;
        light.outerRadius = 1000.0f;
        e.AddLight(30, 0, 60, &light);
        e.SetFrontMaterial(nullptr);
        e.normal[2] = 1.0f;
        e.primitiveFlags[0] = true;
        Rect(e, -10, -10, 10, 10, 0, 0);
        e.primitiveFlags[0] = false;
        e.primitiveFlags[1] = true;
        Rect(e, -2, -2, 2, 2, 10, 10);
        e.RenderFrame();
        EXPECT_EQ(e.lights->shadow == SoftShadowToArea, aa && soft) << run;
        // Along row 16 (the light is to the right): lit, the shadow, lit
        // again before the blocker; shades between only where the edges
        // are soft.
        std::vector<uint32_t> reds;
        for (int x = 0; x < 12; x++) reds.push_back(Red(out.At(x, 16)));
        const uint32_t dark = *std::min_element(reds.begin(), reds.end());
        const uint32_t lit = Red(out.At(28, 16));  // right of the blocker
        EXPECT_LT(dark + 100, lit);
        int between = 0;
        for (uint32_t r : reds) between += r > dark + 20 && r + 20 < lit;
        if (aa) shades[soft ? 1 : 0] = between;
        e.EndFrame();
    }
    EXPECT_GT(shades[1], shades[0]);
}

// An anti-aliased frame of more pixel rows than the random table has points
// (and the tables kept after it): the soft-shadow starts of every pixel row
// still come from inside the table.
TEST(ScanlineAntialias, AFrameTallerThanTheRandomTableStaysInsideIt)
{
    Scanline e;
    Capture out(2, kRandomBallCount + 600);
    Start(e, out);
    e.SetAntialias(true);
    e.RenderFrame();
    EXPECT_EQ(out.rows.size(), size_t(out.h));
    for (int32_t k = 0; k < e.columnSampleCount; k++) {
        EXPECT_GE(e.columnSampleStarts[k], 0);
        EXPECT_LT(e.columnSampleStarts[k], kRandomBallCount);
    }
    e.EndFrame();
}
