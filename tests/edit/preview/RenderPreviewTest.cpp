#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "draw/soft/Draw3DGDI.h"
#include "draw/soft/ScanlineRenderer.h"
#include "edit/preview/EditTitle.h"
#include "model/ViewParams.h"
#include "mesh/SimpleSolid.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/TextureObject.h"
#include "model/Project.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "render/ScanlineBase.h"
#include "support/ComponentFixtures.h"
#include "model/ImageTestSupport.h"
#include "support/Headless.h"
#include "support/StatusFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A renderer that refuses every frame spec.
class RefusingRenderer : public Renderer {
public:
    RefusingRenderer() : Renderer("Refuser", nullptr) {}
    bool Install(const FrameSpec*) override { return false; }
};

// An editor of an object holding one 4-unit box at the origin, the GDI
// drawer's scanline renderer current, and a frame with its status line.
class RenderPreviewTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = InstallFrameWithStatusLine();
        auto* box = new TestShape(SHAPE_MESH, 2.0f);
        box->Build();
        box->mesh->SetMaterial(&material);  // the default light grey
        object.AddComponent(box);
        project.editedScreen = &object;
        editor.project = &project;
        gdi.CreateRenderers();
        // The front view, 20 units across the 100-pixel image.
        view.viewType = VIEW_FRONT;
        view.eyepoint = {0, 0, 100};
        view.size = 20.0f;
        spec.SetSize(100, 80);
        spec.background = 0x402010;
    }
    void TearDown() override
    {
        DeleteAllRenderers();
        SetManualBackground(false);
        project.editedScreen = nullptr;
        theFrame = nullptr;
        frame.reset();
        HeadlessTest::TearDown();
    }

    // The pixel as 0x00BBGGRR, the way frame specs give colours.
    uint32_t At(int x, int y) const
    {
        const TBBitmap24& image = *images.colour();
        const uint8_t* p = image.Row(y) + size_t(x) * (image.bitsPerPixel / 8);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    std::unique_ptr<FrameWindow> frame;
    Project project;
    Material material{"grey"};
    Object object{"box"};
    EditTitle editor;
    int32_t surfaceHeight = 300;
    Draw3DGDI gdi{&surfaceHeight};
    ViewParams view;
    FrameSpec spec;
    ViewOptions options;
    RenderImages images;
};

} // namespace

// The box covers 4 of the 20 units across: 20 pixels about the image's
// centre; everything else is the frame spec's background.
TEST_F(RenderPreviewTest, TheScanlineRendererDrawsTheBoxIntoThePreviewImage)
{
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    ASSERT_NE(images.colour(), nullptr);
    ASSERT_EQ(images.colour()->width, 100);
    ASSERT_EQ(images.colour()->height, 80);
    int covered = 0, left = 100, right = -1, bottom = 80, top = -1;
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 100; x++) {
            if (At(x, y) == spec.background) continue;
            covered++;
            left = std::min(left, x), right = std::max(right, x);
            bottom = std::min(bottom, y), top = std::max(top, y);
        }
    EXPECT_NEAR(covered, 400, 45);
    EXPECT_NEAR(left, 40, 1);
    EXPECT_NEAR(right, 59, 1);
    EXPECT_NEAR(bottom, 30, 1);
    EXPECT_NEAR(top, 49, 1);
    EXPECT_NE(At(50, 40), spec.background);

    // Written as a PNG, another reader sees the box in the middle (its rows
    // top down) over the background.
    if (HaveImageMagick()) {
        const std::string path = MakeTempFolder() + "/preview.png";
        ASSERT_TRUE(WriteFilePNG(*images.colour(), path, false, 0.0f));
        const std::string raw = RunTool("convert '" + path + "' -depth 8 rgb:-");
        ASSERT_EQ(raw.size(), 100u * 80u * 3u);
        auto read = [&](int x, int row) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(raw.data()) + (size_t(row) * 100 + x) * 3;
            return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        };
        EXPECT_EQ(read(50, 79 - 40), At(50, 40));
        EXPECT_EQ(read(2, 2), spec.background);
        EXPECT_EQ(read(97, 77), spec.background);
    }

    // The status line says how to leave, with the progress shown from 0.
    StatusWindow* status = frame->GetStatusWindow();
    EXPECT_EQ(status->leftText, "Rendering preview... <Esc> to exit");
    EXPECT_EQ(status->rightText, "");
    EXPECT_TRUE(status->progressShown);
    EXPECT_EQ(status->progress, 0);
    EXPECT_FALSE(editor.redrawStatus);
    EXPECT_FALSE(CurrentRenderer->initialised);  // ended
}

// "Antialiased" in the output settings renders 4 x 4 samples a pixel
// through the filter last chosen in "&AA Setup ...". The box's sides lie on
// pixel borders: the box filter keeps them as sharp as without
// anti-aliasing, the bicubic reaches a pixel beyond them.
TEST_F(RenderPreviewTest, AnAntialiasedRenderUsesTheFilterChosenLast)
{
    const int32_t saved = theAAFilterIndex;
    auto render = [&](bool antialiased, int32_t filter) {
        spec.antialiased = antialiased;
        theAAFilterIndex = filter;
        std::vector<uint32_t> row;
        EXPECT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
        auto* scanline = dynamic_cast<ScanlineRenderer*>(CurrentRenderer);
        EXPECT_TRUE(scanline && scanline->engine && scanline->engine->aaFilter == filter);
        for (int x = 0; x < 100; x++) row.push_back(At(x, 40));
        return row;
    };
    const std::vector<uint32_t> plain = render(false, 1), box = render(true, 3), bicubic = render(true, 0);
    theAAFilterIndex = saved;
    EXPECT_EQ(plain[39], spec.background);
    EXPECT_NE(plain[40], spec.background);
    for (int x : {38, 39, 40, 50, 59, 60, 61}) {
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int(box[x] >> shift & 0xFF), int(plain[x] >> shift & 0xFF), 2) << x;
    }
    EXPECT_NE(bicubic[39], spec.background);
    EXPECT_NE(bicubic[60], spec.background);
    EXPECT_EQ(bicubic[37], spec.background);
    EXPECT_EQ(bicubic[62], spec.background);
}

// The manual background renders over the scheme's view background and
// leaves the frame spec's own background as it was.
TEST_F(RenderPreviewTest, TheManualBackgroundRendersOverTheSchemesBackground)
{
    SetManualBackground(true);
    const uint32_t schemeBackground = GuiColor(0);
    ASSERT_NE(schemeBackground, spec.background);
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    EXPECT_EQ(At(2, 2), schemeBackground);
    EXPECT_EQ(spec.background, 0x402010u);

    SetManualBackground(false);
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    EXPECT_EQ(At(2, 2), 0x402010u);
}

// A renderer that refuses the frame spec: its name in the notice, no
// image, the background put back, and the status line left alone.
TEST_F(RenderPreviewTest, ARefusedInstallRendersNothing)
{
    RegisterRenderer(new RefusingRenderer);
    ASSERT_TRUE(SelectRenderer("Refuser"));
    images.slot[0] = std::make_unique<TBBitmap24>(4, 4);
    Diagnostics.useManualBackground = true;
    EXPECT_FALSE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    Diagnostics.useManualBackground = false;
    ASSERT_FALSE(Boxes().empty());
    EXPECT_THAT(Boxes().back().text, ::testing::HasSubstr("Renderer::Install() failed:"));
    EXPECT_THAT(Boxes().back().text, ::testing::HasSubstr("Refuser"));
    EXPECT_EQ(spec.background, 0x402010u);
    EXPECT_NE(frame->GetStatusWindow()->leftText, "Rendering preview... <Esc> to exit");
    EXPECT_FALSE(SelectRenderer("Nobody"));
    EXPECT_EQ(CurrentRenderer->name, "Refuser");
}

// Only the scanline renderer has an anti-aliasing set-up; the frame spec
// clamps its size.
TEST(FrameSpecAndRenderers, SizeClampsAndAASetup)
{
    FrameSpec spec;
    EXPECT_EQ(spec.bitsPerPixel, 32);
    EXPECT_EQ(FrameSpec(1).bitsPerPixel, 24);
    spec.SetSize(5, 100000);
    EXPECT_EQ(spec.width, 20);
    EXPECT_EQ(spec.height, 16384);
    spec.SetSize(640, 2);
    EXPECT_EQ(spec.height, 15);
    EXPECT_EQ(PrintImageSpec.width, 1024);
    EXPECT_EQ(PrintImageSpec.height, 768);

    RefusingRenderer plain;
    EXPECT_FALSE(plain.CanConfigure());
    int32_t h = 10;
    Draw3DGDI gdi(&h);
    ScanlineRenderer scanline("Scanline", &gdi, nullptr);
    EXPECT_TRUE(scanline.CanConfigure());
    EXPECT_FALSE(scanline.Install(&spec));  // no engine to render with
}

// A dark red box renders dark red: the image's bytes are blue, green, red
// (alpha), whatever order the renderer keeps its colours in; a PNG of it
// read back by ImageMagick has the same colour. With no light of its own the
// box is lit by the two default lights: the face towards the viewer gets the
// scene's and both lights' ambient light, 0.3 x (0.2 + 0.3 + 0.3), and the
// diffuse light of the white one, 0.7 x 0.743 (its direction's share along
// the normal); the material's colour times 0.760.
TEST_F(RenderPreviewTest, TheBoxKeepsItsMaterialsColourInTheImageAndThePng)
{
    material.front->diffuseColor = ColorRGBA{160, 32, 16, 255};
    spec.background = 0x00306090;  // 0x00BBGGRR: red 0x90, green 0x60, blue 0x30
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    const TBBitmap24& image = *images.colour();
    const uint8_t* centre = image.Row(40) + 50 * 4;
    EXPECT_EQ(centre[2], 121);  // red
    EXPECT_EQ(centre[1], 24);   // green
    EXPECT_EQ(centre[0], 12);   // blue
    const uint8_t* corner = image.Row(2) + 2 * 4;
    EXPECT_EQ(corner[2], 0x90);
    EXPECT_EQ(corner[1], 0x60);
    EXPECT_EQ(corner[0], 0x30);

    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string path = MakeTempFolder() + "/red.png";
    ASSERT_TRUE(WriteFilePNG(image, path, false, 0.0f));
    EXPECT_EQ(RunTool("convert '" + path + "' -format '%[pixel:p{50,39}] %[pixel:p{2,77}]' info:"),
              "srgb(121,24,12) srgb(144,96,48)");
}

// Asked for alpha and depth, the render makes both at the frame settings'
// pixel size. The alpha image is the grey 255 minus the coverage: 0 on the
// box, 255 on the empty background, under which the colour is black. The
// depth image maps the eye distance over the frame settings' depth range: the
// box's front face, 98 units from the eye, on 90..110 is
// (98 - 90) x 255 / 20 = 102; nothing drawn is 255. A render without them
// leaves both slots empty.
TEST_F(RenderPreviewTest, AlphaAndDepthImagesCoverTheBoxAndGreyItsDistance)
{
    auto grey = [](const TBBitmap24* image, int x, int y) {
        const uint8_t* p = image->Row(y) + size_t(x) * (image->bitsPerPixel / 8);
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "grey at " << x << "," << y;
        return int(p[0]);
    };
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    const uint32_t boxColour = At(50, 40);
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        spec.bitsPerPixel = bits;
        spec.wantAlpha = spec.wantDepth = true;
        spec.depthNear = 90.0f;
        spec.depthFar = 110.0f;
        ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
        const TBBitmap24* alpha = images.slot[1].get();
        const TBBitmap24* depth = images.slot[2].get();
        ASSERT_TRUE(alpha && depth);
        for (const TBBitmap24* image : {static_cast<const TBBitmap24*>(images.colour()), alpha, depth}) {
            EXPECT_EQ(image->bitsPerPixel, bits);
            EXPECT_EQ(image->width, 100);
            EXPECT_EQ(image->height, 80);
        }
        EXPECT_EQ(At(50, 40), boxColour);
        EXPECT_EQ(At(2, 2), 0u);
        EXPECT_EQ(grey(alpha, 50, 40), 0);
        EXPECT_EQ(grey(alpha, 2, 2), 255);
        EXPECT_EQ(grey(depth, 50, 40), 102);
        EXPECT_EQ(grey(depth, 2, 2), 255);
        // The coverage follows the box's outline, as the colour does.
        int covered = 0;
        for (int y = 0; y < 80; y++)
            for (int x = 0; x < 100; x++) covered += grey(alpha, x, y) == 0;
        EXPECT_NEAR(covered, 400, 45);
    }
    spec.wantAlpha = spec.wantDepth = false;
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    EXPECT_EQ(images.slot[1], nullptr);
    EXPECT_EQ(images.slot[2], nullptr);
    EXPECT_EQ(At(2, 2), spec.background);
}

// With the texture option on, a face with a diffuse texture shows the
// texture's picture, lit as its diffuse colour (red 255 x 0.760, see
// above), and a see-through material blends over what is behind it (the
// picture component's red image at half alpha over the background).
TEST_F(RenderPreviewTest, ATexturedSeeThroughFaceShowsItsPictureBlended)
{
    options.textures = true;
    auto picture = std::make_unique<TBBitmap24>(2, 2, nullptr, 24);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++) {
            uint8_t* p = picture->Row(y) + 3 * x;
            p[0] = 0, p[1] = 0, p[2] = 255;  // blue, green, red
        }
    TextureObject texture("red", std::move(picture));
    TextureChannel channel;
    channel.SetTextureName("red");
    channel.texture = &texture;
    material.front->SetTextureChannel(CHANNEL_DIFFUSE, channel);
    spec.background = 0x00FF0000;  // blue
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    EXPECT_EQ(At(50, 40), 0x000000C1u);  // red

    material.front->SetAlpha(0.5f);  // 127
    material.front->UpdateTransparency();
    ASSERT_TRUE(material.front->transparent);
    ASSERT_TRUE(editor.RenderPreview(&view, &spec, &options, &images, false, false));
    // The box's front and back walls, each half red, over blue: red
    // 193 x 0.498 = 96 from the back wall, then 96 + 96 x 0.502 = 144.
    EXPECT_EQ(At(50, 40), 0x003F0090u);
    EXPECT_EQ(At(2, 2), 0x00FF0000u);
}
