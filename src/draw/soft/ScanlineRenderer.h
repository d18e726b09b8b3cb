// The scanline renderer: draws a document through its own GDI drawer into the
// software scanline engine. It lives beside the drawer it feeds; the drawer
// adds one to the renderer list when it makes its renderers.
#pragma once

#include "render/Renderer.h"

#include <memory>

class ScanlineBase;

// A renderer drawing documents through the GDI drawer into a software engine.
class ScanlineRenderer : public Renderer {
public:
    // Takes the engine; its largest image is the engine's.
    ScanlineRenderer(const char* name, Draw3D* drawer, std::unique_ptr<ScanlineBase> engine);
    ~ScanlineRenderer() override;

    bool Install(FrameSpec* spec) override;
    bool HasAASetup() const override { return true; }
    // Each render has its own drawer and engine, so it may leave the GUI
    // thread.
    bool AllowsThreads() const override { return true; }
    // Draws the job's document through the GDI drawer into a new colour image
    // of the installed size, the engine filling the polygons over the
    // frame spec's background. It polls the job as it goes; a halted render
    // makes no image.
    bool Render(RenderJob& job) override;

    std::unique_ptr<ScanlineBase> engine;
};
