// Renderers: named objects that make the program's rendered images. A
// renderer takes its output settings (Install), is driven through one
// frame by the render driver (PrepareScene, StartFrame, then ReadImage,
// FinishFrame, the timings and ReleaseScene) and leaves its results in the
// caller's images through the row writers of its RenderOutput; End makes it
// idle again. The kinds live beside the drawers they draw through (the
// scanline kind in draw/soft/, the OpenGL kind in draw/gl/) and join the
// program-wide list when their drawer makes its renderers.
#pragma once

#include "foundation/Installed.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Draw3D;
class EditableScreen;
class Project;
class TBBitmap24;
struct FrameSpec;
struct RenderOutput;
struct RenderProgress;

// A row writer: pixels first..last (inclusive) of a row of 32-bit pixels
// (bytes blue, green, red and a fourth) go to image row `row` (0 at the
// bottom) at columns first + offset .. last + offset. A span reaching outside
// the image is dropped whole.
using RowWriter = void (*)(RenderOutput* output, const uint8_t* pixels, int32_t first, int32_t last, int32_t row,
                           int32_t offset);

// The results of one render: the caller's images (null when not wanted) and
// one writer for each wanted image.
struct RenderOutput {
    TBBitmap24* colour = nullptr;
    TBBitmap24* alpha = nullptr;
    TBBitmap24* depth = nullptr;
    RowWriter WriteColourRow = nullptr;  // the pixels (a 24-bit image drops the fourth byte)
    RowWriter WriteAlphaRow = nullptr;   // grey 255 minus the fourth byte (255 as a 32-bit fourth byte)
    RowWriter WriteDepthRow = nullptr;   // the pixels: the depth as grey
    float depthNear = 50.0f, depthFar = 1000.0f;
    uint8_t flag = 1;  // the view's perspective flag
};
void StoreColourRow(RenderOutput* output, const uint8_t* pixels, int32_t first, int32_t last, int32_t row,
                    int32_t offset);
void StoreAlphaRow(RenderOutput* output, const uint8_t* pixels, int32_t first, int32_t last, int32_t row,
                   int32_t offset);
void StoreDepthRow(RenderOutput* output, const uint8_t* pixels, int32_t first, int32_t last, int32_t row,
                   int32_t offset);

class Renderer {
public:
    Renderer(const char* name, Draw3D* drawer);
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Takes the size, pixel depth, wanted images, background and depth
    // range of the output settings (nothing of it is kept); false when the
    // renderer cannot render (it is idle then).
    virtual bool Install(const FrameSpec* spec);
    // Back to idle; harmless when idle.
    virtual bool End();
    virtual bool PrepareScene();
    virtual bool ReleaseScene();
    virtual bool StartFrame();
    virtual bool FinishFrame();
    virtual bool ReadImage();
    // Seconds of the frame's set-up and of its rendering, and a count the
    // renderer reports (the ray tracer's rays); 0 in the base.
    virtual float GetElapsedSeconds();
    virtual float GetElapsedSeconds2();
    virtual int32_t GetCount();
    // Whether the renderer has settings of its own ("&AA Setup ..."), and
    // their dialog: true when it ended with OK.
    virtual bool CanConfigure();
    virtual bool Configure();
    // The background from now on; answers the one before.
    virtual uint32_t SwapBackground(uint32_t colour);
    // The drawer a render draws the document through: its own drawer unless
    // a render has one of its own.
    virtual Draw3D* FrameDrawer() { return drawer; }

    std::string name;
    Project* project = nullptr;            // during a render
    RenderProgress* progress = nullptr;    // during a render; may be null
    Draw3D* drawer = nullptr;              // fixed at construction
    std::unique_ptr<RenderOutput> output;  // the last render's
    const void* sceneBackground = nullptr; // a scene's background record for camera and eye views
    bool initialised = false;
    bool frameActive = false;
    int32_t height = 0, width = 0;
    int32_t movieHeight = 0, movieWidth = 0;
    int32_t maxWidth = 1024, maxHeight = 1024;
    int32_t bitsPerPixel = 0;
    uint32_t background = 0;       // 0x00BBGGRR
    uint32_t frameBackground = 0;  // the clear colour of the frame being rendered
    float depthNear = 50.0f, depthFar = 1000.0f;
    bool wantColour = false, wantAlpha = false, wantDepth = false;
    EditableScreen* document = nullptr;  // during a render
    float savedDepthNear = 0.0f, savedDepthFar = 0.0f;
    bool savedDisplayFlags[4] = {};
};

// The program-wide list, in registration order; it owns the renderers.
extern std::vector<Renderer*> RendererList;
extern Renderer* CurrentRenderer;
extern int32_t CurrentRendererIndex;
// Set by the object editor's activation and cleared by every other editor's;
// a render clears it while it runs.
extern bool LaunchRenderDisplayFlag;

// Appends an empty entry and answers its address for the caller to fill.
Renderer** RendererListAppend();
// What the drawers do with each renderer they make: appended (the list owns
// it), and made current when it is the only one.
void RegisterRenderer(Renderer* renderer);
// The address of entry i, null outside the list.
Renderer** RendererListAt(int32_t i);
// Makes the first renderer of exactly that name current; false, nothing
// changed, when no renderer has it or the name is null.
bool SelectRenderer(const char* name);
// Deletes the renderers from the last to the first and empties the list;
// no renderer is current after it.
void DeleteAllRenderers();

// The renderers' settings dialogs, which the dialogs layer installs; the
// base has none and answers Cancel (0).
class RendererDialogs {
public:
    virtual ~RendererDialogs() = default;
    // The anti-alias filter ("AA Filter"): 1 when it ended with OK.
    virtual int RunAAFilter() { return 0; }
    // The ray tracer's anti-aliasing ("CONFIGUREQELAA") on the samples per
    // pixel and the sampler kind, which it changes only on OK; the fast
    // flag it edits is the ray tracer's settings record. 1 when it ended
    // with OK.
    virtual int RunQelAA(int32_t* /*samples*/, int32_t* /*samplerKind*/) { return 0; }
};
extern Installed<RendererDialogs> theRendererDialogs;
