#include "draw/soft/ScanlineRenderer.h"

#include "draw/soft/Draw3DGDI.h"
#include "model/Bitmap.h"
#include "model/EditableScreen.h"
#include "model/ProjectedView.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Scanline.h"
#include "render/ScanlineBase.h"

#include <algorithm>
#include <chrono>

ScanlineRenderer::ScanlineRenderer(const char* rendererName, Draw3D* drawerUsed, std::unique_ptr<ScanlineBase> owned)
    : Renderer(rendererName, drawerUsed), engine(std::move(owned))
{
    if (engine) {
        maxWidth = engine->maxWidth;
        maxHeight = engine->maxHeight;
    }
}

ScanlineRenderer::~ScanlineRenderer() = default;

bool ScanlineRenderer::Install(FrameSpec* spec)
{
    // Nothing renders without the engine and the GDI drawer it is fed by.
    if (!engine || !dynamic_cast<Draw3DGDI*>(drawer)) return false;
    return Renderer::Install(spec);
}

namespace {

// The extent the GDI drawer reads while it draws into the image: the height
// first, then the width and the rectangle.
struct ImageExtent {
    int32_t height, width;
    int32_t rect[4];
};

void FillBackground(TBBitmap24& image, uint32_t colour)
{
    const int step = image.bitsPerPixel / 8;
    for (int32_t y = 0; y < image.height; y++) {
        uint8_t* p = image.Row(y);
        for (int32_t x = 0; x < image.width; x++, p += step) {
            p[0] = uint8_t(colour >> 16);
            p[1] = uint8_t(colour >> 8);
            p[2] = uint8_t(colour);
            if (step == 4) p[3] = 0;
        }
    }
}

} // namespace

bool ScanlineRenderer::Render(RenderJob& job)
{
    if (!dynamic_cast<Draw3DGDI*>(drawer) || !engine || !job.images) return false;
    const FrameSpec* spec = job.spec ? job.spec : installed;
    const int32_t w = std::clamp<int32_t>(spec ? spec->width : 400, 1, maxWidth);
    const int32_t h = std::clamp<int32_t>(spec ? spec->height : 300, 1, maxHeight);
    // All three images have the frame settings' pixel size. The colour
    // renders at 32 bits when the alpha image is wanted: its fourth byte is
    // the coverage the alpha image is made of. Under an alpha image the
    // background is black, so that the colour is the picture already weighed
    // by its alpha.
    const int bits = spec && spec->bitsPerPixel == 24 ? 24 : 32;
    const bool wantAlpha = spec && spec->wantAlpha, wantDepth = spec && spec->wantDepth;
    auto image = std::make_unique<TBBitmap24>(w, h, nullptr, wantAlpha ? 32 : bits);
    if (image->pixels.empty()) return false;
    FillBackground(*image, wantAlpha ? 0 : spec ? spec->background : 0x999999);
    std::unique_ptr<TBBitmap24> depth;
    if (wantDepth) {
        depth = std::make_unique<TBBitmap24>(w, h, nullptr, bits);
        if (depth->pixels.empty()) return false;
    }

    // The view laid on the image's rectangle, a camera view fitting the
    // default output aspect.
    ProjectedView view;
    view.view.Assign(job.view);
    view.SetPaneSize(w, h);
    view.ComputeMatrices();

    // The render draws through a drawer and an engine of its own: the
    // program's GDI drawer and its engine paint the windows, which the
    // render pumps (or the GUI thread, while the render thread runs) do in
    // the middle of a render.
    ImageExtent extent{h, w, {0, 0, w, h}};
    Draw3DGDI gdi(&extent);
    Scanline frameEngine;
    frameEngine.maxWidth = maxWidth;
    frameEngine.maxHeight = maxHeight;
    frameEngine.antialias = engine->antialias;
    frameEngine.depthImage = depth.get();
    frameEngine.depthNear = spec ? spec->nearDepth : 50.0f;
    frameEngine.depthFar = spec ? spec->farDepth : 1000.0f;
    frameEngine.SetPoll(
        [](void* context, int32_t percent) { return static_cast<RenderJob*>(context)->Poll(percent); }, &job);
    gdi.SetRasteriser(&frameEngine);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    if (!gdi.BeginImage(image.get())) return false;
    // The picture is the engine's: lines, marks and text the drawer would
    // paint itself (selection boxes, axes, a tool's overlay) are editing
    // aids and stay out of it.
    gdi.SetDeviceContext(nullptr);
    view.SetupDrawer(&gdi, job.options);
    const FrameView frame = view.GetFrameView();
    gdi.BeginFrame(&frame);
    if (job.document && job.Poll(0)) {
        PassContext context;
        context.view = &view;
        context.drawnDocument = context.editedDocument = job.document;
        context.clay = job.clay;
        job.document->DrawInPasses(&gdi, &context, job.options.shading > 0 ? job.options.shading : 2);
    }
    // Gathering the faces is the set-up; filling them is the render.
    const Clock::time_point gathered = Clock::now();
    gdi.EndFrame();
    if (job.progress) {
        job.progress->setupSeconds = std::chrono::duration<double>(gathered - started).count();
        job.progress->renderSeconds = std::chrono::duration<double>(Clock::now() - gathered).count();
    }
    gdi.EndImage();
    gdi.SetRasteriser(nullptr);
    // A halted render leaves no half-filled picture behind.
    if (!job.Poll(100)) return false;
    std::unique_ptr<TBBitmap24> alpha;
    if (wantAlpha) {
        alpha = std::make_unique<TBBitmap24>(w, h, nullptr, bits);
        std::unique_ptr<TBBitmap24> colour = bits == 32 ? nullptr : std::make_unique<TBBitmap24>(w, h, nullptr, bits);
        if (alpha->pixels.empty() || (colour && colour->pixels.empty())) return false;
        for (int32_t y = 0; y < h; y++) {
            alpha->SetRowFromAlpha(image->Row(y), 0, w - 1, y);
            if (colour) colour->SetPixelRow(image->Row(y), 0, w - 1, y);
        }
        if (colour) image = std::move(colour);
    }
    // The colour image is kept when only the others are asked for: the
    // preview shows it.
    job.images->slot[0] = std::move(image);
    job.images->slot[1] = std::move(alpha);
    job.images->slot[2] = std::move(depth);
    return true;
}
