/*
 * Draws a frame into an off-screen frame buffer and hands its pixels to the output in bands of
 * rows. Install makes the target, StartFrame binds it and copies the drawer's projection,
 * ReadImage reads colour, alpha and depth back, and FinishFrame unbinds it. PrepareScene and
 * ReleaseScene go around this, sharing the saved shadow switch and the note of whether the context
 * was opened here. The target has no destructor of its own, so its OpenGL names are deleted only
 * through Destroy, with a context current.
 */
#include "draw/gl/OpenGLRenderer.h"

#include "draw/gl/Draw3DOpenGL.h"
#include "draw/gl/GLEntryPoints.h"
#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "platform/MessageQueue.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Errors left by earlier calls are not this target's.
void DiscardErrors()
{
    // Each glGetError call hands back one recorded error, so it is repeated until none is left.
    // The cap of 64 ends the loop even if an error is reported every time.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; i++) {
    }
}

void ShowIncomplete(GLenum status)
{
    const char* reason = status == GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT ? "FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"
                         : status == GL_FRAMEBUFFER_UNSUPPORTED_EXT                 ? "FRAMEBUFFER_UNSUPPORTED"
                                                                                    : "other";
    ShowMessage2("frameBufferObeject FAILED:", reason);
}

} // namespace

bool FrameBufferTarget::Create(Draw3DOpenGL* drawer)
{
    if (!drawer || !drawer->GetCapabilities().frameBufferObjects) return false;
    const GLEntryPoints& e = drawer->EntryPoints();
    DiscardErrors();
    e.GenFramebuffersEXT(1, &frameBuffer);
    e.GenRenderbuffersEXT(1, &colourBuffer);
    e.GenRenderbuffersEXT(1, &depthBuffer);
    e.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    e.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, colourBuffer);
    // Storage goes to whichever render buffer is bound, so each bind must come before its storage
    // call. Both buffers take the same width and height, which the EXT extension demands of a
    // complete frame buffer.
    e.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA, width, height);
    e.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colourBuffer);
    e.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
    e.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
    e.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depthBuffer);
    const GLenum status = e.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    complete = status == GL_FRAMEBUFFER_COMPLETE_EXT;
    if (!complete) ShowIncomplete(status);
    // Drawing goes back to the default frame buffer; the target receives nothing until Bind. After
    // an incomplete result the names stay set, and Install calls Destroy to delete them.
    e.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    DiscardErrors();
    return complete;
}

bool FrameBufferTarget::Destroy(Draw3DOpenGL* drawer)
{
    if (!drawer || !drawer->GetCapabilities().frameBufferObjects) return true;
    const GLEntryPoints& e = drawer->EntryPoints();
    // Clearing old errors first means the result at the end speaks only for the calls made here.
    DiscardErrors();
    if (bound) Unbind(drawer);
    // An incomplete target's names go too.
    if (colourBuffer) e.DeleteRenderbuffersEXT(1, &colourBuffer);
    if (depthBuffer) e.DeleteRenderbuffersEXT(1, &depthBuffer);
    if (frameBuffer) e.DeleteFramebuffersEXT(1, &frameBuffer);
    // Zeroed names let Destroy run twice without deleting anything again, and make Bind refuse the
    // target.
    colourBuffer = depthBuffer = frameBuffer = 0;
    complete = false;
    return glGetError() == GL_NO_ERROR;
}

// A target already bound answers true without an OpenGL call. Completeness is tested again on each
// real bind, and a failure puts the default frame buffer back so that later drawing does not go to
// an unusable one.
bool FrameBufferTarget::Bind(Draw3DOpenGL* drawer)
{
    if (bound) return true;
    if (!drawer || !frameBuffer) return false;
    const GLEntryPoints& e = drawer->EntryPoints();
    e.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    const GLenum status = e.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    bound = status == GL_FRAMEBUFFER_COMPLETE_EXT;
    if (!bound) {
        e.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        ShowIncomplete(status);
    }
    return bound;
}

void FrameBufferTarget::Unbind(Draw3DOpenGL* drawer)
{
    if (!bound || !drawer) return;
    drawer->EntryPoints().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    bound = false;
}

bool FrameBufferTarget::ReadColour(RenderOutput* output, int32_t w, int32_t h, int32_t offset)
{
    if (!output || w <= 0 || h <= 0) return false;
    w = std::min(w, width);
    h = std::min(h, height);
    // A band is always a full target width across, even when fewer columns are read;
    // GL_PACK_ROW_LENGTH below makes OpenGL use the same stride. With h = 40 the bands hold 16, 16
    // and 8 rows.
    std::vector<uint8_t> band(size_t(kBandRows) * width * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    for (int32_t first = 0; first < h; first += kBandRows) {
        const int32_t rows = std::min(kBandRows, h - first);
        // OpenGL counts rows from the bottom, so the writers get the bottom row as row 0. BGRA
        // carries alpha in each fourth byte, which lets one read serve both writers.
        glReadPixels(0, first, w, rows, GL_BGRA, GL_UNSIGNED_BYTE, band.data());
        for (int32_t r = 0; r < rows; r++) {
            const uint8_t* pixels = band.data() + size_t(r) * width * 4;
            // The last source column shrinks by the offset so the row ends at the image's edge:
            // with w = 800 and offset 400, columns 0 to 399 are passed.
            if (output->WriteColourRow) output->WriteColourRow(output, pixels, 0, w - offset - 1, first + r, offset);
            if (output->WriteAlphaRow) output->WriteAlphaRow(output, pixels, 0, w - offset - 1, first + r, offset);
        }
    }
    // Pixel-store settings belong to the context, so a row length left behind would skew later
    // reads elsewhere.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

bool FrameBufferTarget::ReadDepth(RenderOutput* output, int32_t w, int32_t h, int32_t offset)
{
    if (!output || w <= 0 || h <= 0) return false;
    w = std::min(w, width);
    h = std::min(h, height);
    std::vector<uint8_t> row(size_t(width) * 4);
    std::vector<float> band(size_t(kBandRows) * width);
    const double nearZ = output->depthNear, farZ = output->depthFar;
    const bool perspective = output->flag != 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    for (int32_t first = 0; first < h; first += kBandRows) {
        const int32_t rows = std::min(kBandRows, h - first);
        glReadPixels(0, first, w, rows, GL_DEPTH_COMPONENT, GL_FLOAT, band.data());
        for (int32_t r = 0; r < rows; r++) {
            const float* depth = band.data() + size_t(r) * width;
            for (int32_t x = 0; x < w; x++) {
                // The drawer keeps 1 at the near end and 0 at the far end.
                const double d = depth[x];
                double value;
                if (projectionKnown && d > 0.0) {
                    // Back to normalised device z (the depth range runs
                    // from 1 at z = -1 to 0 at z = 1), then to the eye's z
                    // through the projection's third column.
                    const double zn = 1.0 - 2.0 * d;
                    // For a perspective projection with near 1 and far 3, a = -2 and b = -3. A
                    // depth of 0.5 gives zn = 0 and eyeZ = -1.5, a distance of 1.5; with an output
                    // range of 1 to 3 the grey is 63.75, stored as 63.
                    const double a = projection[10], b = projection[14];
                    double eyeZ;
                    if (projection[11] != 0.0f)  // perspective: zn = (a z + b) / -z
                        eyeZ = zn + a != 0.0 ? -b / (zn + a) : -farZ;
                    else
                        eyeZ = a != 0.0 ? (zn - b) / a : -farZ;
                    value = (-eyeZ - nearZ) / (farZ - nearZ) * 255.0;
                } else if (projectionKnown) {
                    value = 255.0;  // nothing drawn: behind everything
                } else if (perspective) {
                    // The reciprocal of distance is linear in d: d = 1 gives nearZ and black, d =
                    // 0 gives farZ and white.
                    const double z = 1.0 / (d * (1.0 / nearZ - 1.0 / farZ) + 1.0 / farZ);
                    value = (z - nearZ) / (farZ - nearZ) * 255.0;
                } else {
                    // Here z grows with d, so the result is turned over: d = 1 gives 0 and d =
                    // 0.25 gives 191.25.
                    const double z = (farZ - nearZ) * d + nearZ;
                    value = (1.0 - (z - nearZ) / (farZ - nearZ)) * 255.0;
                }
                // Clamping comes before the cast because converting an out-of-range double to
                // uint8_t is undefined. A value that is not a number fails both tests and becomes
                // 0.
                const uint8_t grey = value >= 255.0 ? 255 : value > 0.0 ? uint8_t(value) : 0;
                std::fill_n(row.data() + size_t(x) * 4, 4, grey);
            }
            if (output->WriteDepthRow) output->WriteDepthRow(output, row.data(), 0, w - offset - 1, first + r, offset);
        }
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

OpenGLRenderer::OpenGLRenderer(Draw3DOpenGL* drawerUsed, int32_t largestWidth, int32_t largestHeight)
    : Renderer("OpenGL", drawerUsed)
{
    maxWidth = largestWidth > 0 ? largestWidth : 1024;
    maxHeight = largestHeight > 0 ? largestHeight : 1024;
}

OpenGLRenderer::~OpenGLRenderer()
{
    // A frame still open is unbound before End deletes the target.
    if (frameActive && target) {
        const bool held = HoldContext();
        target->Unbind(GL());
        ReleaseContext(held);
        frameActive = false;
    }
    if (initialised) End();
}

Draw3DOpenGL* OpenGLRenderer::GL() const { return static_cast<Draw3DOpenGL*>(drawer); }

// Answers true only if this call opened the context. When one is already current the answer is
// false, so a nested caller does not close a context that an outer one still needs.
bool OpenGLRenderer::HoldContext()
{
    if (!drawer || drawer->IsInitialised()) return false;
    drawer->BeginDraw(nullptr);
    return drawer->IsInitialised();
}

void OpenGLRenderer::ReleaseContext(bool held)
{
    if (held) drawer->EndDraw(nullptr);
}

bool OpenGLRenderer::Install(const FrameSpec* spec)
{
    Renderer::Install(spec);
    const bool held = HoldContext();
    // The old target must go while the context is held, since replacing the pointer alone would
    // leave its buffers in OpenGL.
    if (target) target->Destroy(GL());
    target = std::make_unique<FrameBufferTarget>();
    target->width = width;
    target->height = height;
    const bool made = drawer && drawer->IsInitialised() && target->Create(GL());
    if (!made) target->Destroy(GL());
    ReleaseContext(held);
    if (!made) {
        target.reset();
        Renderer::End();
        return false;
    }
    return true;
}

bool OpenGLRenderer::End()
{
    if (target) {
        const bool held = HoldContext();
        target->Destroy(GL());
        ReleaseContext(held);
        target.reset();
    }
    return Renderer::End();
}

// Must be paired with ReleaseScene: a second call before it would save the switch as already off
// and forget that the context was opened here.
bool OpenGLRenderer::PrepareScene()
{
    savedViewFlag = ShowShadows;
    ShowShadows = false;
    boundContext = HoldContext();
    return true;
}

bool OpenGLRenderer::ReleaseScene()
{
    ShowShadows = savedViewFlag;
    ReleaseContext(boundContext);
    boundContext = false;
    return true;
}

bool OpenGLRenderer::StartFrame()
{
    // The render's pane was set up after PrepareScene, from the render's
    // view options.
    ShowShadows = false;
    // The drawer's frame is set up by now: its projection is the frame's.
    // An orthographic view spans thousands of units around the scene, far
    // more than the depth range, so the depth is linearised through it.
    if (target && drawer) {
        std::memcpy(target->projection, drawer->GetState().projection.m, sizeof target->projection);
        target->projectionKnown = true;
    }
    if (target && target->Bind(GL())) frameActive = true;
    startTick = float(plat::GetTickCount());
    return frameActive;
}

bool OpenGLRenderer::FinishFrame()
{
    if (target && target->bound) target->Unbind(GL());
    frameActive = false;
    return true;
}

bool OpenGLRenderer::ReadImage()
{
    // The second stereo pass goes into the right half of the image, so a width of 800 gives an
    // offset of 400.
    const int32_t offset = progress && progress->stereoPass == 2 ? width / 2 : 0;
    // Taken before the read-back, so the elapsed time covers drawing but not the copying of
    // pixels.
    readTick = float(plat::GetTickCount());
    if (!target || !output) return true;
    // The frame buffer is read while it is still the drawing one.
    const bool rebind = !target->bound && target->Bind(GL());
    if (wantColour || wantAlpha) target->ReadColour(output.get(), width, height, offset);
    if (wantDepth) target->ReadDepth(output.get(), width, height, offset);
    if (rebind) target->Unbind(GL());
    return true;
}

float OpenGLRenderer::GetElapsedSeconds2() { return (readTick - startTick) / 1000.0f; }
