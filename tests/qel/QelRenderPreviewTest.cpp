// The ray tracer through the program's render driver: chosen in the renderer
// list, it draws the object editor's box where the scanline renderer does, in
// front and perspective views, on one thread or many.
#include "app/FrameWindow.h"
#include "draw/Material.h"
#include "draw/soft/Draw3DGDI.h"
#include "edit/preview/EditTitle.h"
#include "model/Bitmap.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ViewParams.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "support/ComponentFixtures.h"
#include "support/Headless.h"
#include "support/StatusFrame.h"

#include "QelFrameFixture.h"

#include <gtest/gtest.h>

namespace {

class QelRenderPreview : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = InstallFrameWithStatusLine();
        auto* box = new TestShape(SHAPE_MESH, 2.0f);
        box->Build();
        box->mesh->SetMaterial(&material);
        object.AddComponent(box);
        project.editedScreen = &object;
        editor.project = &project;
        gdi.CreateRenderers();
        view.eyepoint = {0, 0, 100};
        view.size = 20.0f;
        outputSettings.SetSize(100, 80);
        outputSettings.background = 0x402010;
    }
    void TearDown() override
    {
        DeleteAllRenderers();
        project.editedScreen = nullptr;
        theFrame = nullptr;
        frame.reset();
        HeadlessTest::TearDown();
    }

    // Which pixels the render covered (not the background), row by row.
    std::vector<bool> Covered(const char* renderer)
    {
        EXPECT_TRUE(SelectRenderer(renderer));
        RenderImages images;
        EXPECT_TRUE(editor.RenderPreview(&view, &outputSettings, &options, &images, false, false));
        std::vector<bool> covered;
        const TBBitmap24* image = images.colour();
        if (!image) return covered;
        for (int y = 0; y < image->height; y++)
            for (int x = 0; x < image->width; x++) {
                const uint8_t* p = image->Row(y) + size_t(x) * (image->bitsPerPixel / 8);
                covered.push_back((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) != outputSettings.background);
            }
        return covered;
    }

    std::unique_ptr<FrameWindow> frame;
    Project project;
    Material material{"grey"};
    Object object{"box"};
    EditTitle editor;
    int32_t surfaceHeight = 300;
    Draw3DGDI gdi{&surfaceHeight};
    ViewParams view;
    FrameSpec outputSettings;
    ViewOptions options;
};

TEST_F(QelRenderPreview, TheRayTracerDrawsTheBoxWhereTheScanlineRendererDoes)
{
    QelSettingsGuard guard;
    ASSERT_GE(RendererList.size(), 2u);
    EXPECT_EQ(RendererList[1]->name, "QEL Ray Tracer");  // after the scanline renderer
    for (const int type : {int(VIEW_FRONT), int(VIEW_PERSPECTIVE)}) {
        view.viewType = type;
        view.eyepoint = {4, 3, 30};
        const std::vector<bool> scanline = Covered("Scanline");
        std::vector<bool> first;
        for (const bool threaded : {false, true}) {
            theQelRenderSettings.multiThreaded = threaded;
            const std::vector<bool> traced = Covered("QEL Ray Tracer");
            ASSERT_EQ(traced.size(), scanline.size());
            int agree = 0, count = 0;
            for (size_t i = 0; i < traced.size(); i++) {
                agree += traced[i] == scanline[i];
                count += traced[i];
            }
            EXPECT_GT(count, 100) << type;
            EXPECT_GE(agree, int(traced.size() * 99 / 100)) << type << " threaded " << threaded;
            if (first.empty()) first = traced;
            else EXPECT_EQ(traced, first);
        }
    }
    EXPECT_GE(CurrentRenderer->GetCount(), 100 * 80);  // the rays traced, one a pixel
    // The preview's statistics line: set-up and rows timed from the same
    // frame, neither negative nor the time since start-up.
    const float setup = CurrentRenderer->GetElapsedSeconds(), rows = CurrentRenderer->GetElapsedSeconds2();
    EXPECT_GE(setup, 0.0f);
    EXPECT_GE(rows, 0.0f);
    EXPECT_LT(setup + rows, 60.0f);

    // Output settings that ask for anti-aliasing have the ray tracer sample
    // each pixel: more rays, the same silhouette.
    theQelRenderSettings.fastAA = false;
    theQelRenderSettings.numSamples = 4;
    outputSettings.antialiased = true;
    const std::vector<bool> sampled = Covered("QEL Ray Tracer");
    EXPECT_GE(CurrentRenderer->GetCount(), 4 * 100 * 80);
    int agree = 0;
    const std::vector<bool> scanline = Covered("Scanline");
    for (size_t i = 0; i < sampled.size(); i++) agree += sampled[i] == scanline[i];
    EXPECT_GE(agree, int(sampled.size() * 99 / 100));
}

}  // namespace
