// The ray tracer as one of the renderers: a scanline renderer whose engine
// is the ray tracer's bridge (QelScanline). It adds the anti-aliasing
// settings (samples per pixel, sampler kind, fast anti-aliasing: the ray
// tracer's settings record, theQelRenderSettings), their dialog, the
// document's ray-tracer attributes and, at the start of every frame, the
// scene background as the ray tracer shows it.
#pragma once

#include "draw/soft/ScanlineRenderer.h"

class QelScanline;

class QelRenderer : public ScanlineRenderer {
public:
    QelRenderer(const char* name, Draw3D* drawer, std::unique_ptr<QelScanline> engine);

    // The base's install; keeps whether the output settings ask for
    // anti-aliasing, which the ray tracer does by sampling.
    bool Install(const FrameSpec* settings) override;
    // The base's start, then the frame's anti-aliasing, the frame's samples per pixel, fast flag,
    // sampler kind, the document's attributes and the background.
    bool StartFrame() override;
    // False when the frame was stopped or refused before its rows were all
    // written.
    bool ReadImage() override;
    // The rays the last frame traced.
    int32_t GetCount() override;
    bool CanConfigure() override { return true; }
    // The anti-aliasing dialog on the settings record; true on OK.
    bool Configure() override;

    QelScanline* Engine() const;

private:
    bool antialiased = false;
};
