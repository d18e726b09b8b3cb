/*
 * Holds the base behaviour of a renderer, the row writers that fill the caller's images, and the
 * program-wide list with its current entry. LaunchRender works on CurrentRenderer: it reads the
 * settings Install stored, attaches the Store functions to a new RenderOutput, and calls the frame
 * steps in order. The base steps draw nothing and mostly report success, so a concrete renderer
 * overrides those it needs.
 */
#include "render/Renderer.h"

#include "model/Bitmap.h"
#include "render/FrameSpec.h"

std::vector<Renderer*> RendererList;
bool LaunchRenderDisplayFlag = false;
Renderer* CurrentRenderer = nullptr;
int32_t CurrentRendererIndex = 0;
Installed<RendererDialogs> theRendererDialogs;

namespace {

// The writers' common bounds: the span lies inside the row it came from and
// inside the image where it goes, or nothing is written.
bool SpanFits(const TBBitmap24* image, const uint8_t* pixels, int32_t first, int32_t last, int32_t row, int32_t offset)
{
    if (!image || !pixels || first < 0 || last < first) return false;
    // The sums are made in 64 bits so that a large offset cannot wrap round and pass the test.
    // Since last is inclusive, b must stay below the width: in a 100 pixel wide image, first 90,
    // last 99 and offset 0 fit, but offset 1 gives b = 100 and drops the span.
    const int64_t a = int64_t(first) + offset, b = int64_t(last) + offset;
    return row >= 0 && row < image->height && a >= 0 && b < image->width;
}

} // namespace

void StoreColourRow(RenderOutput* output, const uint8_t* pixels, int32_t first, int32_t last, int32_t row,
                    int32_t offset)
{
    if (!output || !SpanFits(output->colour, pixels, first, last, row, offset)) return;
    // The offset moves only the destination. With first 2, last 5 and offset 100, reading starts
    // at byte 8 of the source row and columns 102 to 105 are written.
    output->colour->SetPixelRow(pixels + size_t(first) * 4, first + offset, last + offset, row);
}

void StoreAlphaRow(RenderOutput* output, const uint8_t* pixels, int32_t first, int32_t last, int32_t row,
                   int32_t offset)
{
    if (!output || !SpanFits(output->alpha, pixels, first, last, row, offset)) return;
    output->alpha->SetRowFromAlpha(pixels + size_t(first) * 4, first + offset, last + offset, row);
}

void StoreDepthRow(RenderOutput* output, const uint8_t* pixels, int32_t first, int32_t last, int32_t row,
                   int32_t offset)
{
    if (!output || !SpanFits(output->depth, pixels, first, last, row, offset)) return;
    output->depth->SetPixelRow(pixels + size_t(first) * 4, first + offset, last + offset, row);
}

Renderer::Renderer(const char* rendererName, Draw3D* drawerUsed) : name(rendererName ? rendererName : ""), drawer(drawerUsed) {}

Renderer::~Renderer() = default;

bool Renderer::Install(const FrameSpec* spec)
{
    // A null spec leaves the current settings as they are, yet the renderer still becomes
    // initialised.
    if (spec) {
        width = spec->width;
        height = spec->height;
        bitsPerPixel = spec->bitsPerPixel == 24 ? 24 : 32;
        wantColour = spec->wantColour;
        wantAlpha = spec->wantAlpha;
        wantDepth = spec->wantDepth;
        background = spec->background;
        depthNear = spec->depthNear;
        depthFar = spec->depthFar;
    }
    initialised = true;
    return true;
}

bool Renderer::End()
{
    width = height = bitsPerPixel = 0;
    background = 0;
    wantColour = wantAlpha = wantDepth = false;
    initialised = false;
    return true;
}

bool Renderer::PrepareScene() { return true; }
bool Renderer::ReleaseScene() { return true; }

bool Renderer::StartFrame()
{
    frameActive = true;
    return true;
}

bool Renderer::FinishFrame()
{
    frameActive = false;
    return true;
}

// The driver clears the images of a stopped render only when this answers false, so the base
// counts its picture as whole.
bool Renderer::ReadImage() { return true; }
float Renderer::GetElapsedSeconds() { return 0.0f; }
float Renderer::GetElapsedSeconds2() { return 0.0f; }
int32_t Renderer::GetCount() { return 0; }
bool Renderer::CanConfigure() { return false; }
bool Renderer::Configure() { return false; }

uint32_t Renderer::SwapBackground(uint32_t colour)
{
    const uint32_t previous = background;
    background = colour;
    return previous;
}

Renderer** RendererListAppend()
{
    RendererList.push_back(nullptr);
    // The address points into the vector, so fill it before the next append, which may move the
    // entries.
    return &RendererList.back();
}

void RegisterRenderer(Renderer* renderer)
{
    if (!renderer) return;
    *RendererListAppend() = renderer;
    // After DeleteAllRenderers the next one registered becomes current again.
    if (RendererList.size() == 1) {
        CurrentRenderer = RendererList[0];
        CurrentRendererIndex = 0;
    }
}

Renderer** RendererListAt(int32_t i)
{
    if (i < 0 || size_t(i) >= RendererList.size()) return nullptr;
    return &RendererList[size_t(i)];
}

bool SelectRenderer(const char* name)
{
    if (!name) return false;
    // Entries can be null, because RendererListAppend adds them empty.
    for (size_t i = 0; i < RendererList.size(); i++)
        if (RendererList[i] && RendererList[i]->name == name) {
            CurrentRenderer = RendererList[i];
            CurrentRendererIndex = int32_t(i);
            return true;
        }
    return false;
}

void DeleteAllRenderers()
{
    while (!RendererList.empty()) {
        Renderer* last = RendererList.back();
        // The entry leaves the list before its renderer is deleted, so the list holds no dangling
        // pointer while the destructor runs.
        RendererList.pop_back();
        delete last;
    }
    RendererList.shrink_to_fit();
    CurrentRenderer = nullptr;
    CurrentRendererIndex = 0;
}
