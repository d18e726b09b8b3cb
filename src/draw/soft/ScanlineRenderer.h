// The scanline renderer: draws a document through the GDI drawer into its
// software scanline engine, which writes the finished rows through the
// render's output writers. It lives beside the drawer it feeds; the drawer
// adds one to the renderer list when it makes its renderers.
#pragma once

#include "render/Renderer.h"

#include <memory>

class Draw3DGDI;
class ScanlineBase;

class ScanlineRenderer : public Renderer {
public:
    // Takes the engine; its largest image is the engine's.
    ScanlineRenderer(const char* name, Draw3D* drawer, std::unique_ptr<ScanlineBase> engine);
    ~ScanlineRenderer() override;

    // Fails without an engine or without the GDI drawer it is fed by.
    bool Install(const FrameSpec* spec) override;
    // A render draws through a GDI drawer of its own, over an image of the
    // render's pane (the engine's rows), with this renderer's engine as its
    // engine: the windows' drawing stays apart from a render on the render
    // thread. Released with the scene.
    bool PrepareScene() override;
    bool ReleaseScene() override;
    // When installed: the engine gets the depth range and scale, the depth
    // flag, the frame's clear colour, the output and the progress record.
    bool StartFrame() override;
    // False when the engine's frame was stopped before its rows were written.
    bool ReadImage() override;
    float GetElapsedSeconds() override;
    float GetElapsedSeconds2() override;
    int32_t GetCount() override;
    bool CanConfigure() override { return true; }
    // The anti-alias filter dialog ("AA Filter"); true when it ended with OK.
    bool Configure() override;
    Draw3D* FrameDrawer() override;

    std::unique_ptr<ScanlineBase> engine;

private:
    bool antialiased = false;  // the output settings of the last Install
    struct FrameTarget;
    std::unique_ptr<FrameTarget> target;
};
