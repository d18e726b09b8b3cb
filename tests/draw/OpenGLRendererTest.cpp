// The OpenGL renderer on an off-screen context: its frame buffer, the
// read-back of colour, alpha and depth, and a render through the driver.
#include "OffscreenDrawerTest.h"

#include "draw/Material.h"
#include "draw/soft/Draw3DGDI.h"
#include "draw/gl/OpenGLRenderer.h"
#include "foundation/ProgramSwitches.h"
#include "model/ComponentDrawOptions.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/CylinderCom.h"
#include "model/SphereCom.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "support/ComponentFixtures.h"

#include <GL/glext.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class OpenGLRendererTest : public OffscreenDrawerTest {
protected:
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        if (!drawer->GetCapabilities().frameBufferObjects) GTEST_SKIP() << "no frame-buffer objects";
    }
    void TearDown() override
    {
        DeleteAllRenderers();
        OffscreenDrawerTest::TearDown();
    }
    // A target of the size, bound, its colour cleared in two halves (left,
    // right, 0x00BBGGRR) and its depth to two values.
    std::unique_ptr<FrameBufferTarget> Target(int32_t w, int32_t h, uint32_t left, uint32_t right, float nearHalf,
                                              float farHalf)
    {
        auto target = std::make_unique<FrameBufferTarget>();
        target->width = w, target->height = h;
        if (!target->Create(drawer.get()) || !target->Bind(drawer.get())) return nullptr;
        glEnable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (int half = 0; half < 2; half++) {
            const uint32_t c = half ? right : left;
            glScissor(half * w / 2, 0, w / 2, h);
            glClearColor((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 1.0f);
            glClearDepth(half ? farHalf : nearHalf);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        return target;
    }
};

} // namespace

// The read-back writes every row once, bottom up; the right eye of a stereo
// frame goes into the right half, the target's left half read.
TEST_F(OpenGLRendererTest, ColourIsReadBackInRowsAndTheRightEyeFillsTheRightHalf)
{
    auto target = Target(640, 50, 0x0000FF, 0x00FF00, 1.0f, 0.0f);
    ASSERT_NE(target, nullptr);
    TBBitmap24 image(640, 50, nullptr, 32);
    RenderOutput out;
    out.colour = &image;
    static std::vector<int32_t> rows;
    rows.clear();
    out.WriteColourRow = [](RenderOutput* o, const uint8_t* p, int32_t first, int32_t last, int32_t row,
                            int32_t offset) {
        rows.push_back(row);
        StoreColourRow(o, p, first, last, row, offset);
    };
    ASSERT_TRUE(target->ReadColour(&out, 640, 50, 320));
    std::vector<int32_t> expected;
    for (int32_t y = 0; y < 50; y++) expected.push_back(y);
    EXPECT_EQ(rows, expected);
    // Columns 320..639 hold the target's red left half; 0..319 are untouched.
    EXPECT_EQ(image.GetPixel(320, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.GetPixel(639, 49) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.GetPixel(319, 10), 0u);
    target->Destroy(drawer.get());
}

// The depth as grey: black at the near end, white at the far end and
// behind everything, in both projections; a plane between gives the
// value of its distance.
TEST_F(OpenGLRendererTest, DepthIsBlackNearAndWhiteFar)
{
    const float nearZ = 50.0f, farZ = 1000.0f;
    // A plane at 100 units in perspective depth: 1 / z mapped onto 1..0.
    const float plane = (1.0f / 100.0f - 1.0f / farZ) / (1.0f / nearZ - 1.0f / farZ);
    const struct {
        const char* name;
        bool perspective;
        float leftDepth;
        int leftGrey;
    } cases[] = {
        {"perspective near", true, 1.0f, 0},
        {"orthographic near", false, 1.0f, 0},
        {"perspective plane", true, plane, int((100.0f - nearZ) / (farZ - nearZ) * 255.0f)},
        {"orthographic half", false, 0.5f, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = Target(40, 20, 0, 0, c.leftDepth, 0.0f);
        ASSERT_NE(target, nullptr);
        TBBitmap24 depth(40, 20, nullptr, 32);
        RenderOutput out;
        out.depth = &depth;
        out.WriteDepthRow = StoreDepthRow;
        out.depthNear = nearZ, out.depthFar = farZ;
        out.flag = c.perspective ? 1 : 0;
        ASSERT_TRUE(target->ReadDepth(&out, 40, 20, 0));
        EXPECT_NEAR(int(depth.Row(5)[0]), c.leftGrey, 1);
        EXPECT_EQ(depth.Row(5)[39 * 4], 255);  // the cleared background
        target->Destroy(drawer.get());
    }
}

// Install makes the target, deleting the renderer releases it; a frame
// buffer that cannot be complete shows why and Install fails.
TEST_F(OpenGLRendererTest, TheTargetLivesWhileInstalled)
{
    auto* renderer = new OpenGLRenderer(drawer.get(), 0, 0);
    EXPECT_EQ(renderer->maxWidth, 1024);
    EXPECT_FALSE(drawer->CanRenderOnThread());
    FrameSpec spec;
    spec.SetSize(64, 48);
    ASSERT_TRUE(renderer->Install(&spec));
    ASSERT_NE(renderer->target, nullptr);
    const GLuint frameBuffer = renderer->target->frameBuffer;
    auto isFrameBuffer = reinterpret_cast<PFNGLISFRAMEBUFFEREXTPROC>(plat::GetGLProcAddress("glIsFramebufferEXT"));
    ASSERT_NE(isFrameBuffer, nullptr);
    EXPECT_TRUE(isFrameBuffer(frameBuffer));
    delete renderer;
    EXPECT_FALSE(isFrameBuffer(frameBuffer));

    OpenGLRenderer refused(drawer.get(), 0, 0);
    spec.width = 0;  // no storage: never complete
    EXPECT_FALSE(refused.Install(&spec));
    EXPECT_FALSE(refused.initialised);
    EXPECT_EQ(refused.target, nullptr);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_THAT(Boxes().back().text, ::testing::StartsWith("frameBufferObeject FAILED:"));
}

// A box rendered through the driver: the alpha image is black where the
// box covers and white around it; only the depth wanted reads no colour.
TEST_F(OpenGLRendererTest, ABoxRendersThroughTheDriver)
{
    Object object("box");
    Material material("grey");
    auto* box = new TestShape(SHAPE_MESH, 2.0f);
    box->Build();
    box->mesh->SetMaterial(&material);
    object.AddComponent(box);
    RegisterRenderer(new OpenGLRenderer(drawer.get(), 0, 0));
    ViewParams view;
    view.viewType = VIEW_FRONT;
    view.eyepoint = {0, 0, 100};
    view.size = 20.0f;
    ViewOptions options;
    options.shading = 2;
    FrameSpec spec;
    spec.SetSize(100, 80);
    spec.wantAlpha = true;
    RenderImages images;
    ASSERT_TRUE(CurrentRenderer->Install(&spec));
    ASSERT_TRUE(LaunchRender(nullptr, nullptr, &object, &spec, &view, &options, &images, 0, false));
    CurrentRenderer->End();
    ASSERT_NE(images.slot[1], nullptr);
    const TBBitmap24& alpha = *images.slot[1];
    EXPECT_EQ(alpha.Row(40)[50 * 4], 0);   // the box
    EXPECT_EQ(alpha.Row(2)[2 * 4], 255);   // nothing
    EXPECT_EQ(alpha.Row(77)[97 * 4], 255);

    spec.wantColour = spec.wantAlpha = false;
    spec.wantDepth = true;
    ASSERT_TRUE(CurrentRenderer->Install(&spec));
    ASSERT_TRUE(LaunchRender(nullptr, nullptr, &object, &spec, &view, &options, &images, 0, false));
    CurrentRenderer->End();
    EXPECT_EQ(images.slot[0], nullptr);
    ASSERT_NE(images.slot[2], nullptr);
    EXPECT_EQ(images.slot[2]->Row(2)[2 * 4], 255);
    EXPECT_LT(images.slot[2]->Row(40)[50 * 4], 255);
}

// The same three objects at 320 x 240, rendered by this renderer and by the
// scanline renderer: their alpha images agree on nearly every pixel (edges
// may fall either way).
TEST_F(OpenGLRendererTest, ItsAlphaAgreesWithTheScanlineRenderers)
{
    Object object("three");
    Material material("grey");
    auto* sphere = new SphereCom;
    sphere->longitudeDivisions = 32;
    sphere->latitudeDivisions = 16;
    sphere->Build();
    object.AddComponent(sphere);
    const struct {
        float half, x, y;
    } boxes[] = {{2.0f, -7.0f, 3.0f}, {1.5f, 6.0f, -4.0f}};
    for (const auto& b : boxes) {
        auto* box = new TestShape(SHAPE_MESH, b.half);
        box->Build();
        box->mesh->SetMaterial(&material);
        box->Translate({b.x, b.y, 0.0f});
        object.AddComponent(box);
    }
    int32_t surface = 240;
    Draw3DGDI gdi(&surface);
    gdi.CreateRenderers();
    RegisterRenderer(new OpenGLRenderer(drawer.get(), 0, 0));
    // The scanline renderer, the ray tracer, then the OpenGL renderer.
    ASSERT_EQ(RendererList.size(), 3u);
    Renderer* const compared[2] = {RendererList.front(), RendererList.back()};
    ViewParams view;
    view.viewType = VIEW_FRONT;
    view.eyepoint = {0, 0, 100};
    view.size = 24.0f;
    ViewOptions options;
    options.shading = 2;
    FrameSpec spec;
    spec.SetSize(320, 240);
    spec.wantAlpha = true;
    RenderImages images[2];
    for (int i = 0; i < 2; i++) {
        CurrentRenderer = compared[i];
        ASSERT_TRUE(CurrentRenderer->Install(&spec)) << i;
        ASSERT_TRUE(LaunchRender(nullptr, nullptr, &object, &spec, &view, &options, &images[i], 0, false));
        CurrentRenderer->End();
        ASSERT_NE(images[i].slot[1], nullptr) << i;
    }
    gdi.SetEngine(nullptr);
    int same = 0, covered = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            const uint8_t a = images[0].slot[1]->Row(y)[x * 4], b = images[1].slot[1]->Row(y)[x * 4];
            same += a == b;
            covered += a == 0;
        }
    EXPECT_GT(covered, 320 * 240 / 20);  // the objects are there
    EXPECT_GE(same, 320 * 240 * 99 / 100);
}

// A sphere, a box and a cylinder overlapping it at 640 x 480, lit by the
// two default lights, without anti-aliasing: the scanline renderer's alpha
// image agrees with this renderer's on 99.5 % of the pixels, and their depth
// images within 2 grey levels wherever both are covered. The depth is the
// surface's distance: 95 at the sphere's front (radius 5, 100 away) is grey
// (95 - 90) x 255 / 20 in both, though the orthographic view's own planes
// lie thousands of units apart.
TEST_F(OpenGLRendererTest, ItsAlphaAgreesWithTheScanlineRenderersAt640By480)
{
    Object object("three");
    Material material("grey");
    auto* sphere = new SphereCom;
    sphere->longitudeDivisions = 32;
    sphere->latitudeDivisions = 16;
    sphere->Build();
    object.AddComponent(sphere);
    auto* box = new TestShape(SHAPE_MESH, 2.0f);
    box->Build();
    box->mesh->SetMaterial(&material);
    box->Translate({-3.0f, 1.5f, 1.0f});
    object.AddComponent(box);
    auto* cylinder = new CylinderCom;
    cylinder->diameter = cylinder->topDiameter = 3.0f;
    cylinder->length = 5.0f;
    cylinder->longitudeDivisions = 24;
    cylinder->Build();
    cylinder->Translate({3.0f, -4.5f, -1.0f});
    object.AddComponent(cylinder);
    int32_t surface = 480;
    Draw3DGDI gdi(&surface);
    gdi.CreateRenderers();
    RegisterRenderer(new OpenGLRenderer(drawer.get(), 0, 0));
    ViewParams view;
    view.viewType = VIEW_FRONT;
    view.eyepoint = {0, 0, 100};
    view.size = 20.0f;
    ViewOptions options;
    options.shading = 2;
    FrameSpec spec;
    spec.SetSize(640, 480);
    spec.wantAlpha = spec.wantDepth = true;
    spec.depthNear = 90.0f, spec.depthFar = 110.0f;
    // The scanline renderer, the ray tracer, then the OpenGL renderer.
    ASSERT_EQ(RendererList.size(), 3u);
    Renderer* const compared[2] = {RendererList.front(), RendererList.back()};
    RenderImages images[2];
    for (int i = 0; i < 2; i++) {
        CurrentRenderer = compared[i];
        ASSERT_TRUE(CurrentRenderer->Install(&spec)) << i;
        ASSERT_TRUE(LaunchRender(nullptr, nullptr, &object, &spec, &view, &options, &images[i], 0, false));
        CurrentRenderer->End();
        ASSERT_NE(images[i].slot[1], nullptr) << i;
        ASSERT_NE(images[i].slot[2], nullptr) << i;
    }
    gdi.SetEngine(nullptr);
    int same = 0, covered = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const uint8_t a = images[0].slot[1]->Row(y)[x * 4], b = images[1].slot[1]->Row(y)[x * 4];
            same += a == b;
            covered += a == 0;
        }
    EXPECT_GT(covered, 640 * 480 / 10);
    EXPECT_GE(same * 1000, 640 * 480 * 995);
    int both = 0, apart = 0, worst = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            if (images[0].slot[1]->Row(y)[x * 4] != 0 || images[1].slot[1]->Row(y)[x * 4] != 0) continue;
            const int d = std::abs(images[0].slot[2]->Row(y)[x * 4] - images[1].slot[2]->Row(y)[x * 4]);
            both++;
            apart += d > 2;
            worst = std::max(worst, d);
        }
    EXPECT_GT(both, 640 * 480 / 10);
    EXPECT_EQ(apart, 0) << "the largest difference is " << worst;
    for (const RenderImages& image : images) {
        EXPECT_NEAR(image.slot[2]->Row(240)[320 * 4], 63, 1);
        EXPECT_EQ(image.slot[2]->Row(2)[2 * 4], 255);
    }
}

// What the editors draw to work with stays out of a render: a selected sphere,
// with the pivot axes, the selection box, the outline and points over the
// surfaces and the point-editing display all on, renders exactly as when it is
// not selected, lit smoothly. The views' shadow switch is off for the render
// and comes back after it, as do the editors' switches.
TEST_F(OpenGLRendererTest, EditingAidsStayOutOfTheRender)
{
    Object object("ball");
    Material grey("grey");
    auto* sphere = new SphereCom;
    sphere->longitudeDivisions = 24;
    sphere->latitudeDivisions = 12;
    sphere->Build();
    object.AddComponent(sphere);
    RegisterRenderer(new OpenGLRenderer(drawer.get(), 0, 0));
    ViewParams view;
    view.viewType = VIEW_FRONT;
    view.eyepoint = {0, 0, 100};
    view.size = 14.0f;
    ViewOptions options;
    options.shading = 2;
    options.shadows = true;
    FrameSpec output;
    output.SetSize(120, 120);
    output.background = 0x000000;

    const GUISettings keptGui = theGuiOptions;
    const ComponentDrawOptions keptOptions = theComponentDrawOptions;
    theGuiOptions.smoothOutline = theGuiOptions.smoothPoints = true;
    theComponentDrawOptions.showAxis = theComponentDrawOptions.boundingBoxes = true;
    MeshEditing.pointEditing = true;
    ShowShadows = true;
    auto render = [&](bool selected) {
        sphere->selected = selected;
        RenderImages images;
        EXPECT_TRUE(CurrentRenderer->Install(&output));
        EXPECT_TRUE(LaunchRender(nullptr, nullptr, &object, &output, &view, &options, &images, 0, false));
        CurrentRenderer->End();
        return std::move(images.slot[0]);
    };
    auto plain = render(false);
    auto chosen = render(true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(ShowShadows);
    EXPECT_TRUE(MeshEditing.pointEditing);
    EXPECT_TRUE(theGuiOptions.smoothOutline && theComponentDrawOptions.boundingBoxes);
    theGuiOptions = keptGui;
    theComponentDrawOptions = keptOptions;
    MeshEditing.pointEditing = false;
    ShowShadows = false;

    int differing = 0;
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 120; x++) differing += (plain->GetPixel(x, y) & 0xFFFFFF) != (chosen->GetPixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    // Smooth shading: across the middle row the grey changes by small steps,
    // never by the jump between two flat facets.
    int largestStep = 0, lit = 0;
    for (int x = 30; x < 90; x++) {
        const int a = int(chosen->GetPixel(x, 60) & 0xFF), b = int(chosen->GetPixel(x + 1, 60) & 0xFF);
        largestStep = std::max(largestStep, std::abs(a - b));
        lit += a > 0;
    }
    EXPECT_GT(lit, 50);
    EXPECT_LE(largestStep, 6);
}
