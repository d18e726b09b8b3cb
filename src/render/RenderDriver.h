// The render driver: renders one frame of a document as a view sees it
// through the current renderer into image slots.
#pragma once

#include "edit/ViewParams.h"

#include <cstdint>
#include <memory>

class EditableScreen;
class Project;
class TBBitmap24;
struct FrameSpec;

// The images a render fills: colour, alpha and depth. A slot the renderer
// does not make stays null; the colour slot is null when nothing was
// rendered.
struct RenderImages {
    std::unique_ptr<TBBitmap24> slot[3];
    RenderImages();
    ~RenderImages();
    TBBitmap24* colour() const { return slot[0].get(); }
};

// What one render is asked to do; the renderers read it.
struct RenderJob {
    Project* project = nullptr;
    EditableScreen* document = nullptr;
    FrameSpec* spec = nullptr;  // the installed specification
    ViewParams view;
    ViewOptions options;
    RenderImages* images = nullptr;
    bool clay = false;
    bool final = false;
};

// Renders through the current renderer, which the caller has installed with
// the specification (none: the renderer's own size and background). With the
// threaded flag and a renderer that allows it the render would run on the
// render thread; every renderer so far renders at once. A final render tells
// the frame window that it starts (1110, then 1106) and posts 1111 when it is
// done. The object editor's display flag is kept across the render. Answers
// whether a colour image was made.
bool LaunchRender(Project* project, bool threaded, EditableScreen* document, FrameSpec* spec, const ViewParams* view,
                  const ViewOptions* options, RenderImages* images, bool clay, int32_t final);
