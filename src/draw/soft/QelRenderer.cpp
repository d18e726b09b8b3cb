/*
 * Runs a ray-tracing engine through the scanline renderer's frame steps. Install records the
 * anti-aliasing wish, and StartFrame passes it on with the shared sampling settings, which
 * Configure edits.
 */
#include "draw/soft/QelRenderer.h"

#include "model/EditableScreen.h"
#include "model/SceneBackground.h"
#include "qel/QelScanline.h"
#include "qel/QelSettings.h"
#include "qel/QelWorld.h"
#include "render/FrameSpec.h"
#include "render/Renderer.h"

QelRenderer::QelRenderer(const char* rendererName, Draw3D* drawerUsed, std::unique_ptr<QelScanline> engine)
    : ScanlineRenderer(rendererName, drawerUsed, std::move(engine))
{
}

QelScanline* QelRenderer::Engine() const { return static_cast<QelScanline*>(engine.get()); }

bool QelRenderer::Install(const FrameSpec* settings)
{
    antialiased = settings && settings->antialiased;
    return ScanlineRenderer::Install(settings);
}

bool QelRenderer::StartFrame()
{
    // The base goes first and can refuse the frame; without a world, the settings below are
    // skipped.
    if (!ScanlineRenderer::StartFrame()) return false;
    QelScanline* qel = Engine();
    QelWorld* world = qel ? qel->World() : nullptr;
    if (!world) return true;
    qel->SetAntialias(antialiased);
    // The cap keeps the unsigned count within int range: 4,000,000,000 becomes 1,073,741,824
    // instead of a negative number.
    world->samplesPerPixel = QelSamplesPerPixel(int(std::min<uint32_t>(theQelRenderSettings.numSamples, 1u << 30)));
    world->fastAA = theQelRenderSettings.fastAA;
    world->samplerKind = theQelRenderSettings.samplerKind;
    if (document) qel->SetAttributes(&document->attributes);
    // The engine's background bytes are scaled to 0 to 1, so 255 becomes 1.0.
    const QelRGB colour{qel->background[0] / 255.0f, qel->background[1] / 255.0f, qel->background[2] / 255.0f};
    world->SetBackground(QelMakeBackground(*world, static_cast<const SceneBackground*>(sceneBackground), colour,
                                           qel->fieldOfView, width, height));
    return true;
}

bool QelRenderer::ReadImage()
{
    const QelScanline* qel = Engine();
    return !(qel && (qel->Stopped() || qel->Refused()));
}

int32_t QelRenderer::GetCount() { return engine ? engine->frameCount : 0; }

bool QelRenderer::Configure()
{
    int32_t samples = int32_t(std::min<uint32_t>(theQelRenderSettings.numSamples, 1u << 30));
    int32_t kind = theQelRenderSettings.samplerKind;
    // The dialog edits local copies, so any answer but 1 leaves the settings untouched.
    if (theRendererDialogs->RunQelAA(&samples, &kind) != 1) return false;
    // At least one sample is kept, as a negative count would turn into a huge unsigned one.
    theQelRenderSettings.numSamples = uint32_t(std::max(samples, 1));
    theQelRenderSettings.samplerKind = kind;
    return true;
}
