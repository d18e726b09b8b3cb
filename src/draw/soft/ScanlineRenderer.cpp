#include "draw/soft/ScanlineRenderer.h"

#include "draw/soft/Draw3DGDI.h"
#include "model/Bitmap.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Scanline.h"
#include "render/ScanlineBase.h"

#include <algorithm>

// The private drawer of one render and the image its engine fills. The
// extent is what the GDI drawer reads while it draws into the image: the
// height first, then the width and the rectangle.
struct ScanlineRenderer::FrameTarget {
    struct Extent {
        int32_t height, width;
        int32_t rect[4];
    } extent;
    TBBitmap24 image;
    Draw3DGDI drawer;
    FrameTarget(int32_t w, int32_t h) : extent{h, w, {0, 0, w, h}}, image(w, h, nullptr, 32), drawer(&extent) {}
};

ScanlineRenderer::ScanlineRenderer(const char* rendererName, Draw3D* drawerUsed, std::unique_ptr<ScanlineBase> owned)
    : Renderer(rendererName, drawerUsed), engine(std::move(owned))
{
    if (engine) {
        maxWidth = engine->maxWidth;
        maxHeight = engine->maxHeight;
    }
}

ScanlineRenderer::~ScanlineRenderer()
{
    target.reset();
}

bool ScanlineRenderer::Install(const FrameSpec* spec)
{
    // Nothing renders without the engine and the GDI drawer it is fed by.
    if (!engine || !dynamic_cast<Draw3DGDI*>(drawer)) {
        End();
        return false;
    }
    // Anti-aliasing as the output settings ask, with the filter last
    // chosen in the filter dialog.
    antialiased = spec && spec->antialiased;
    return Renderer::Install(spec);
}

bool ScanlineRenderer::PrepareScene()
{
    target.reset();
    if (!engine) return true;
    const int32_t w = std::max(progress && progress->stereoPass != 0 ? width / 2 : width, 1);
    target = std::make_unique<FrameTarget>(w, std::max(height, 1));
    // Anti-aliasing as the output settings ask, with the filter last chosen
    // in the filter dialog; the drawer's frame start switches it on.
    engine->antialiasWanted = antialiased;
    engine->aaFilter = theAAFilterIndex;
    target->drawer.SetEngine(engine.get());
    target->drawer.BeginImage(&target->image);
    // The picture is the engine's: lines, marks and text the drawer would
    // paint itself (selection boxes, axes, a tool's overlay) are editing
    // aids and stay out of it.
    target->drawer.SetDeviceContext(nullptr);
    return true;
}

bool ScanlineRenderer::ReleaseScene()
{
    if (engine) {
        engine->output = nullptr;
        engine->progress = nullptr;
        engine->antialiasWanted = false;
    }
    if (target) {
        target->drawer.EndImage();
        target->drawer.SetEngine(nullptr);
        target.reset();
    }
    return true;
}

Draw3D* ScanlineRenderer::FrameDrawer() { return target ? &target->drawer : drawer; }

bool ScanlineRenderer::StartFrame()
{
    frameActive = initialised && engine;
    if (!frameActive) return false;
    engine->depthNear = depthNear;
    engine->depthFar = depthFar;
    engine->depthScale = depthFar != depthNear ? 255.0f / (depthFar - depthNear) : 0.0f;
    engine->depthOutput = wantDepth;
    // Bytes red, green, blue, and nothing covered yet.
    engine->background[0] = uint8_t(frameBackground);
    engine->background[1] = uint8_t(frameBackground >> 8);
    engine->background[2] = uint8_t(frameBackground >> 16);
    engine->background[3] = 0;
    engine->output = output.get();
    engine->progress = progress;
    return true;
}

bool ScanlineRenderer::ReadImage()
{
    const auto* scanline = dynamic_cast<const Scanline*>(engine.get());
    return !(scanline && scanline->Stopped());
}

float ScanlineRenderer::GetElapsedSeconds()
{
    return engine ? float(int32_t(engine->rowsStartTicks - engine->frameStartTicks)) / 1000.0f : 0.0f;
}

float ScanlineRenderer::GetElapsedSeconds2()
{
    return engine ? float(int32_t(engine->endTicks - engine->rowsStartTicks)) / 1000.0f : 0.0f;
}

int32_t ScanlineRenderer::GetCount() { return 0; }

bool ScanlineRenderer::Configure() { return theRendererDialogs->RunAAFilter() == 1; }
