// The OpenGL renderer: draws a document with the OpenGL drawer into an
// off-screen frame buffer of the output size and reads the colour, alpha and
// depth images back from it, in bands. It renders on the GUI thread only,
// with the drawer's context. The OpenGL drawer adds one to the renderer list
// when the driver offers frame-buffer objects.
#pragma once

#include "render/Renderer.h"

#include <cstdint>
#include <memory>

class Draw3DOpenGL;

// The off-screen target: a frame buffer with a colour and a depth render
// buffer (kind 0; the texture kinds 1 and 2 are not made).
struct FrameBufferTarget {
    // Rows read back at once.
    static constexpr int32_t kBandRows = 16;

    int32_t kind = 0;
    int32_t width = 0, height = 0;
    bool complete = false;
    bool bound = false;
    uint32_t frameBuffer = 0, colourBuffer = 0, depthBuffer = 0, texture = 0;

    // False without frame-buffer support (silently) or when the frame buffer
    // is incomplete ("frameBufferObeject FAILED:" with the reason).
    bool Create(Draw3DOpenGL* drawer);
    // Deletes what Create made; true when no OpenGL error is left pending.
    bool Destroy(Draw3DOpenGL* drawer);
    // Makes the target the drawing frame buffer; false, with the failure
    // message, when it is incomplete.
    bool Bind(Draw3DOpenGL* drawer);
    void Unbind(Draw3DOpenGL* drawer);
    // The colour and alpha rows through the output's writers, the depth as
    // grey (black at the near end, white at the far end and behind
    // everything); rows go in at the column offset.
    bool ReadColour(RenderOutput* output, int32_t width, int32_t height, int32_t offset);
    bool ReadDepth(RenderOutput* output, int32_t width, int32_t height, int32_t offset);

    // The projection the frame was drawn with (column-major, as OpenGL
    // keeps it). Known, the depth read back is turned into the distance
    // along the view through it, whatever near and far planes the view
    // chose; unknown, the view's planes are taken to be the output's depth
    // range.
    bool projectionKnown = false;
    float projection[16] = {};
};

class OpenGLRenderer : public Renderer {
public:
    OpenGLRenderer(Draw3DOpenGL* drawer, int32_t maxWidth, int32_t maxHeight);
    ~OpenGLRenderer() override;

    // Creates the target of the output settings' size; false (and idle)
    // when it cannot.
    bool Install(const FrameSpec* spec) override;
    bool End() override;
    // Makes the drawer's context current when none is. The shadow switch of
    // the views (which the pane's set-up copies from the view options) is
    // kept and stays off for the render, and comes back with ReleaseScene.
    bool PrepareScene() override;
    bool ReleaseScene() override;
    bool StartFrame() override;
    bool FinishFrame() override;
    bool ReadImage() override;
    float GetElapsedSeconds2() override;

    std::unique_ptr<FrameBufferTarget> target;
    bool boundContext = false;
    bool savedViewFlag = false;
    float startTick = 0.0f, readTick = 0.0f;

private:
    Draw3DOpenGL* GL() const;
    // Makes the drawer's context current for a call that needs it; answers
    // whether it did (and must release it).
    bool HoldContext();
    void ReleaseContext(bool held);
};
